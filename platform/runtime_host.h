/*
 * Forwards each ServiceHost call straight to the matching part of one Runtime and keeps no state
 * of its own.
 */
#pragma once

#include "engine/scene/runtime.h"
#include "engine/scene/runtime_options.h"
#include "platform/service_host.h"

namespace qv::platform {

// The service host of a running app: the engine's runtime.
class RuntimeHost : public ServiceHost {
public:
    // Only a reference is kept, so the runtime must outlive this host and the services that call
    // through it.
    explicit RuntimeHost(Runtime& runtime) : rt_(runtime) {}

    void post(std::function<void()> fn) override { rt_.main_queue().post(std::move(fn)); }
    // Goes with now(): both use the runtime's real time, so a delay given here can be compared
    // with its readings.
    void after(double seconds, std::function<void()> fn) override {
        rt_.after_real(seconds, std::move(fn));
    }
    double now() const override { return rt_.clock().real_time(); }
    void trace(std::string_view kind, nlohmann::json fields) override {
        rt_.trace(kind, std::move(fields));
    }
    void log_info(std::string_view line) override { rt_.log().info(line); }
    void log_error(std::string_view line) override { rt_.log().error(line); }
    std::filesystem::path data_dir() const override { return rt_.options().data_dir; }
    bool network_reachable() const override { return rt_.network_reachable(); }

private:
    Runtime& rt_;
};

}  // namespace qv::platform
