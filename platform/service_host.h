#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace qv::platform {

// What a service stand-in needs from the running app. The engine's runtime implements it; unit
// tests use a manual host that runs posted work and timers when the test says so.
//
// Every result a real service would deliver asynchronously goes through post() or after(): the
// callback then runs on the main thread at the start of a frame, never on the caller's stack.
class ServiceHost {
public:
    virtual ~ServiceHost() = default;

    // Runs fn on the main thread at the start of the next frame. Safe from any thread.
    virtual void post(std::function<void()> fn) = 0;
    // Runs fn on the main thread once `seconds` of unscaled time have passed. Main thread only.
    virtual void after(double seconds, std::function<void()> fn) = 0;
    // Unscaled seconds since the app started.
    virtual double now() const = 0;
    // One line of the simulator's trace: {"kind": kind, ...fields}.
    virtual void trace(std::string_view kind, nlohmann::json fields) = 0;
    virtual void log_info(std::string_view line) = 0;
    virtual void log_error(std::string_view line) = 0;
    // The folder where services keep their own files (pending notifications, calendar state...).
    virtual std::filesystem::path data_dir() const = 0;
    // The device's internet reachability as the engine reports it.
    virtual bool network_reachable() const = 0;
};

}  // namespace qv::platform
