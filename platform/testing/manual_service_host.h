#pragma once

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/service_host.h"

namespace qv::platform::testing {

struct TraceLine {
    std::string kind;
    nlohmann::json fields;
};

// A ServiceHost for unit tests: posted work and timers wait until the test runs them, so a test
// decides exactly when callbacks arrive and can see that none arrived on the caller's stack.
// Without a folder it makes a fresh data folder of its own and removes it at the end.
class ManualServiceHost final : public ServiceHost {
public:
    ManualServiceHost() : data_dir_(make_temp_dir()), owns_data_dir_(true) {}
    explicit ManualServiceHost(std::filesystem::path data_dir) : data_dir_(std::move(data_dir)) {}
    ~ManualServiceHost() override {
        std::error_code ec;
        if (owns_data_dir_) std::filesystem::remove_all(data_dir_, ec);
    }
    ManualServiceHost(const ManualServiceHost&) = delete;
    ManualServiceHost& operator=(const ManualServiceHost&) = delete;

    void post(std::function<void()> fn) override {
        std::lock_guard lock(mutex_);
        posted_.push_back(std::move(fn));
    }
    void after(double seconds, std::function<void()> fn) override {
        timers_.push_back({now_ + std::max(0.0, seconds), next_timer_++, std::move(fn)});
    }
    double now() const override { return now_; }
    void trace(std::string_view kind, nlohmann::json fields) override {
        traces_.push_back({std::string(kind), std::move(fields)});
    }
    void log_info(std::string_view line) override { info_.emplace_back(line); }
    void log_error(std::string_view line) override { errors_.emplace_back(line); }
    std::filesystem::path data_dir() const override { return data_dir_; }
    bool network_reachable() const override { return reachable_; }

    // Runs posted work, including work that it posts in turn, until none is left. Returns how
    // many pieces ran.
    int run_posted() {
        int ran = 0;
        while (true) {
            std::vector<std::function<void()>> batch;
            {
                std::lock_guard lock(mutex_);
                batch.swap(posted_);
            }
            if (batch.empty()) return ran;
            for (auto& fn : batch) {
                fn();
                if (++ran > kRunaway) throw std::runtime_error("posted work keeps posting");
            }
        }
    }

    // Moves the clock forward, running each timer when its time comes (earliest first, in the
    // order they were set when equal) and the posted work after each.
    void advance(double seconds) {
        if (!(seconds >= 0)) throw std::invalid_argument("the clock only moves forward");
        double target = now_ + seconds;
        run_posted();
        while (true) {
            auto due = timers_.end();
            for (auto it = timers_.begin(); it != timers_.end(); ++it)
                if (it->at <= target && (due == timers_.end() || it->at < due->at ||
                                         (it->at == due->at && it->order < due->order)))
                    due = it;
            if (due == timers_.end()) break;
            auto timer = std::move(*due);
            timers_.erase(due);
            now_ = std::max(now_, timer.at);
            timer.fn();
            run_posted();
        }
        now_ = target;
    }

    void set_network_reachable(bool reachable) { reachable_ = reachable; }

    const std::vector<TraceLine>& traces() const { return traces_; }
    std::vector<nlohmann::json> traces_of(std::string_view kind) const {
        std::vector<nlohmann::json> out;
        for (const auto& t : traces_)
            if (t.kind == kind) out.push_back(t.fields);
        return out;
    }
    const std::vector<std::string>& info_lines() const { return info_; }
    const std::vector<std::string>& error_lines() const { return errors_; }
    std::size_t pending_timers() const { return timers_.size(); }

private:
    struct Timer {
        double at;
        long order;
        std::function<void()> fn;
    };
    static constexpr int kRunaway = 100000;

    static std::filesystem::path make_temp_dir() {
        auto pattern = (std::filesystem::temp_directory_path() / "qv-services-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
        return pattern;
    }

    std::filesystem::path data_dir_;
    bool owns_data_dir_ = false;
    bool reachable_ = true;
    double now_ = 0;
    long next_timer_ = 0;
    std::mutex mutex_;
    std::vector<std::function<void()>> posted_;
    std::vector<Timer> timers_;
    std::vector<TraceLine> traces_;
    std::vector<std::string> info_;
    std::vector<std::string> errors_;
};

}  // namespace qv::platform::testing
