// The frame's lists: the components with an update or late update in scene order, and the live
// ones of each kind a frame asks for, kept as components come and go.
#include "engine/scene/runtime.h"

#include <algorithm>

#include "engine/scene/component.h"

namespace qv {

// Hidden and disabled components stay out of the lists: a hidden panel costs a frame nothing.
// One shown or enabled during the update walk joins from the next frame.

void Runtime::join_lists(Component& c) {
    if (c.joining_ || rebuild_lists_ || !(c.has_update_ || c.has_late_update_)) return;
    c.joining_ = true;
    joining_.push_back(c.weak_from_this());
}

void Runtime::leave_lists(Component& c) {
    c.joining_ = false;
    if (c.update_slot_ >= 0) update_list_[c.update_slot_] = nullptr;
    if (c.late_update_slot_ >= 0) late_update_list_[c.late_update_slot_] = nullptr;
    if (c.update_slot_ >= 0 || c.late_update_slot_ >= 0) list_gaps_ = true;
    c.update_slot_ = c.late_update_slot_ = -1;
}

void Runtime::rebuild_lists() {
    for (Component* c : update_list_)
        if (c) c->update_slot_ = -1;
    for (Component* c : late_update_list_)
        if (c) c->late_update_slot_ = -1;
    for (auto& w : joining_)
        if (auto c = w.lock()) c->joining_ = false;
    joining_.clear();
    update_list_.clear();
    late_update_list_.clear();
    for (Object* r : roots())
        r->walk([this](Object& o) {
            for (auto& c : o.components()) {
                if (!c->enabled_notified_ || c->destroyed_) continue;
                if (c->has_update_) {
                    c->update_slot_ = static_cast<std::int32_t>(update_list_.size());
                    update_list_.push_back(c.get());
                }
                if (c->has_late_update_) {
                    c->late_update_slot_ = static_cast<std::int32_t>(late_update_list_.size());
                    late_update_list_.push_back(c.get());
                }
            }
        });
    list_gaps_ = false;
    rebuild_lists_ = false;
}

void Runtime::update_lists() {
    // Past a few dozen joining at once (a level shown), one walk of the tree is cheaper than
    // finding each one's place.
    if (rebuild_lists_ || joining_.size() > 64) return rebuild_lists();
    using Slot = std::int32_t Component::*;
    auto close_gaps = [](std::vector<Component*>& list, Slot slot) {
        std::erase(list, nullptr);
        for (std::size_t i = 0; i < list.size(); ++i)
            list[i]->*slot = static_cast<std::int32_t>(i);
    };
    if (list_gaps_) {
        close_gaps(update_list_, &Component::update_slot_);
        close_gaps(late_update_list_, &Component::late_update_slot_);
        list_gaps_ = false;
    }
    if (joining_.empty()) return;
    auto joining = std::move(joining_);
    joining_.clear();
    auto insert = [this](std::vector<Component*>& list, Slot slot, Component& c) {
        auto at = std::upper_bound(list.begin(), list.end(), &c, [this](Component* a, Component* b) {
            return scene_order(*a, *b);
        });
        at = list.insert(at, &c);
        for (auto i = static_cast<std::size_t>(at - list.begin()); i < list.size(); ++i)
            list[i]->*slot = static_cast<std::int32_t>(i);
    };
    for (auto& w : joining) {
        auto c = w.lock();
        if (!c || !c->joining_) continue;
        c->joining_ = false;
        if (!c->enabled_notified_ || c->destroyed_ || !c->object_) continue;
        if (c->has_update_) insert(update_list_, &Component::update_slot_, *c);
        if (c->has_late_update_) insert(late_update_list_, &Component::late_update_slot_, *c);
    }
}

const std::vector<Component*>& Runtime::live_list(std::type_index type,
                                                  bool (*match)(Component&)) {
    // Not a structured binding: clang 14 lets no lambda capture one.
    const auto emplaced = live_.try_emplace(type, LiveList{match, {}});
    const auto at = emplaced.first;
    if (emplaced.second)
        for (Object* r : roots())
            r->walk([&](Object& o) {
                for (auto& c : o.components())
                    if (c->enabled_notified_ && !c->destroyed_ && match(*c))
                        at->second.items.push_back(c.get());
            });
    return at->second.items;
}

void Runtime::note_live(Component& c, bool live) {
    for (auto& [type, list] : live_) {
        if (!list.match(c)) continue;
        if (live) {
            list.items.push_back(&c);
        } else if (auto it = std::find(list.items.begin(), list.items.end(), &c);
                   it != list.items.end()) {
            *it = list.items.back();
            list.items.pop_back();
        }
    }
}

bool Runtime::scene_order(const Component& a, const Component& b) const {
    const Object* oa = a.object_;
    const Object* ob = b.object_;
    if (oa == ob) {
        for (auto& c : oa->components_) {
            if (c.get() == &a) return true;
            if (c.get() == &b) return false;
        }
        return false;
    }
    // The chains from each object up to its root, then where they part.
    auto chain = [](const Object* o) {
        std::vector<const Object*> up;
        for (; o; o = o->parent_) up.push_back(o);
        return up;
    };
    const auto ua = chain(oa);
    const auto ub = chain(ob);
    std::size_t ia = ua.size(), ib = ub.size();
    while (ia > 0 && ib > 0 && ua[ia - 1] == ub[ib - 1]) {
        --ia;
        --ib;
    }
    // One holds the other: parents come first.
    if (ia == 0) return true;
    if (ib == 0) return false;
    const Object* ca = ua[ia - 1];
    const Object* cb = ub[ib - 1];
    auto first_in = [&](const std::vector<std::shared_ptr<Object>>& list) -> int {
        for (auto& x : list) {
            if (x.get() == ca) return 1;
            if (x.get() == cb) return 0;
        }
        return -1;
    };
    if (ia < ua.size()) return first_in(ua[ia]->children_) == 1;
    // Different roots: persistent ones first, then the scene's.
    if (int f = first_in(persistent_); f >= 0) return f == 1;
    return scene_ && first_in(scene_->roots()) == 1;
}

}  // namespace qv
