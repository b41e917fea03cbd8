#include <gtest/gtest.h>

#include "engine/physics/trigger_contacts.h"

namespace qv {
namespace {

using Pair = TriggerContacts::Pair;

}  // namespace

// Readable pairs in failure messages.
inline void PrintTo(const TriggerContacts::Pair& p, std::ostream* os) {
    *os << "(" << p.trigger << ", " << p.collider << ")";
}

namespace {

struct Case {
    const char* name;
    std::vector<std::vector<Pair>> steps;    // what touches after each step
    std::vector<std::vector<Pair>> entries;  // the entries each step reports
    friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

class Contacts : public ::testing::TestWithParam<Case> {};

TEST_P(Contacts, ReportEachPairOncePerEntry) {
    TriggerContacts contacts;
    const Case& c = GetParam();
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(contacts.update(c.steps[i]), c.entries[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, Contacts,
    ::testing::Values(
        Case{"StaysInside", {{{1, 2}}, {{1, 2}}, {{1, 2}}}, {{{1, 2}}, {}, {}}},
        Case{"LeavesAndComesBack", {{{1, 2}}, {}, {{1, 2}}}, {{{1, 2}}, {}, {{1, 2}}}},
        // Several contact points of one pair in a step are one entry.
        Case{"RepeatedPoints", {{{1, 2}, {1, 2}, {1, 2}}}, {{{1, 2}}}},
        // Sorted by trigger, then collider, whatever order Bullet found them in.
        Case{"Order", {{{3, 1}, {1, 9}, {1, 4}}}, {{{1, 4}, {1, 9}, {3, 1}}}},
        Case{"OneJoinsAnotherStays", {{{1, 2}}, {{1, 3}, {1, 2}}}, {{{1, 2}}, {{1, 3}}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv
