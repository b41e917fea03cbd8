#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

enum class LogLevel { Info, Error };

// The engine's information and error log. Thread-safe: the preference writer and the service
// stand-ins' worker threads report through it too. Sinks (the console, the simulator's trace)
// are called under the log's lock, in the order lines were written.
class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    void info(std::string_view line) { write(LogLevel::Info, line); }
    void error(std::string_view line) { write(LogLevel::Error, line); }
    void write(LogLevel level, std::string_view line);

    // Returns an id for remove_sink.
    int add_sink(Sink sink);
    void remove_sink(int id);

    // Every line written so far, for tests and `expect log`.
    std::vector<std::string> lines() const;
    bool contains(std::string_view text) const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<int, Sink>> sinks_;
    std::vector<std::string> lines_;
    int next_sink_ = 1;
};

}  // namespace qv
