#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

namespace qv::sim {

// Where the events of a run go: JSON lines (one object per line, as the runtime makes them) or
// a short readable account of the same events.
class TraceWriter {
public:
    enum class Format { JsonLines, Readable };

    // `path` "-" is the standard output.
    static std::unique_ptr<TraceWriter> open(const std::filesystem::path& path, Format format);
    static std::unique_ptr<TraceWriter> to_stdout(Format format);
    ~TraceWriter();
    TraceWriter(const TraceWriter&) = delete;
    TraceWriter& operator=(const TraceWriter&) = delete;

    void write(const nlohmann::json& event);
    // A plain line of the readable account (the summary); JSON lines leave it out.
    void note(const std::string& text);
    Format format() const { return format_; }
    bool is_stdout() const { return out_ == stdout; }

    // The readable form of one event: "  f90   1.500s  scene      Menu (1)".
    static std::string readable(const nlohmann::json& event);

private:
    TraceWriter(std::FILE* out, bool owned, Format format);

    std::mutex mutex_;
    std::FILE* out_;
    bool owned_;
    Format format_;
};

}  // namespace qv::sim
