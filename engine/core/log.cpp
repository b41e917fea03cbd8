/*
 * Keeps lines in memory and passes them to the registered sinks, with one mutex guarding both
 * lists. That mutex is not recursive and is held while sinks run, so a sink must not call back
 * into the log.
 */
#include "engine/core/log.h"

#include <algorithm>

namespace qv {

void Log::write(LogLevel level, std::string_view line) {
    std::lock_guard lock(mutex_);
    lines_.emplace_back(line);
    for (auto& [id, sink] : sinks_) sink(level, line);
}

int Log::add_sink(Sink sink) {
    std::lock_guard lock(mutex_);
    sinks_.emplace_back(next_sink_, std::move(sink));
    // Ids count up from 1 and are not reused after a removal.
    return next_sink_++;
}

void Log::remove_sink(int id) {
    std::lock_guard lock(mutex_);
    std::erase_if(sinks_, [id](auto& s) { return s.first == id; });
}

std::vector<std::string> Log::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

bool Log::contains(std::string_view text) const {
    std::lock_guard lock(mutex_);
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

void Log::clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

}  // namespace qv
