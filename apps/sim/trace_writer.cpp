/*
 * Writes each event of a run as one line, to a file or the standard output, either as JSON or as
 * readable text. Writers are made through open or to_stdout, which also settle whether the stream
 * is closed at the end. write builds its line first and then takes the mutex that it shares with
 * note, so lines from different callers do not mix.
 */
#include "apps/sim/trace_writer.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace qv::sim {

namespace {

// Bare when it reads unambiguously, else as a JSON string.
// Texts come from scripts and content, so bytes that are not UTF-8 are replaced, not thrown on.
std::string field_text(const nlohmann::json& v) {
    auto dump = [&] { return v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); };
    if (!v.is_string()) return dump();
    const std::string& s = v.get_ref<const std::string&>();
    // Menu stays bare, while an empty text, "Main Menu" or "a=b" is quoted, so that key=value
    // pairs can be told apart.
    bool plain = !s.empty() && s.find_first_of(" \t\n\"\\=") == std::string::npos;
    return plain ? s : dump();
}

}  // namespace

std::unique_ptr<TraceWriter> TraceWriter::open(const std::filesystem::path& path, Format format) {
    if (path == "-") return to_stdout(format);
    // Mode "w" empties a trace that is already there.
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f)
        throw std::runtime_error(path.string() +
                                 ": cannot write the trace: " + std::strerror(errno));
    return std::unique_ptr<TraceWriter>(new TraceWriter(f, true, format));
}

std::unique_ptr<TraceWriter> TraceWriter::to_stdout(Format format) {
    return std::unique_ptr<TraceWriter>(new TraceWriter(stdout, false, format));
}

TraceWriter::TraceWriter(std::FILE* out, bool owned, Format format)
    : out_(out), owned_(owned), format_(format) {}

TraceWriter::~TraceWriter() {
    // The standard output belongs to the process, so it is flushed and left open.
    if (owned_)
        std::fclose(out_);
    else
        std::fflush(out_);
}

void TraceWriter::write(const nlohmann::json& event) {
    std::string line;
    if (format_ == Format::JsonLines) {
        // frame, t and kind lead every line, whatever the order of the other fields.
        nlohmann::ordered_json ordered;
        for (const char* key : {"frame", "t", "kind"})
            if (event.contains(key)) ordered[key] = event[key];
        for (auto& [k, v] : event.items())
            if (k != "frame" && k != "t" && k != "kind") ordered[k] = v;
        line = ordered.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    } else {
        line = readable(event);
    }
    std::lock_guard lock(mutex_);
    std::fputs(line.c_str(), out_);
    std::fputc('\n', out_);
    // Flushed line by line, so what was traced is handed on even if the process dies later.
    std::fflush(out_);
}

void TraceWriter::note(const std::string& text) {
    if (format_ == Format::JsonLines) return;
    std::lock_guard lock(mutex_);
    std::fputs(text.c_str(), out_);
    std::fputc('\n', out_);
    std::fflush(out_);
}

std::string TraceWriter::readable(const nlohmann::json& e) {
    char head[64];
    // The widths are minimums that keep the columns aligned: frame 90 is padded to six characters,
    // and 1.5 becomes 1.500 padded to nine.
    std::snprintf(head, sizeof head, "%6lld %9.3fs  ", e.value("frame", 0LL), e.value("t", 0.0));
    std::string kind = e.value("kind", "?");
    std::string out = head;
    std::string body;
    if (kind == "scene" && e.contains("scene")) {
        body = field_text(e["scene"]);
        if (e.contains("index")) body += " (" + e["index"].dump() + ")";
    } else if (kind == "log") {
        body = e.value("level", "info") + ": " + e.value("text", "");
    } else if (kind == "expect" || kind == "error") {
        kind = kind == "expect" ? "FAIL" : "ERROR";
        body = e.value("where", "") + ": " + e.value("action", "") + ": " + e.value("message", "");
    } else {
        for (auto& [k, v] : e.items()) {
            if (k == "frame" || k == "t" || k == "kind") continue;
            if (!body.empty()) body += ' ';
            body += k + "=" + field_text(v);
        }
    }
    if (body.empty()) return out + kind;
    // The max keeps resize from cutting a kind longer than ten characters; "log" gains seven
    // blanks.
    kind.resize(std::max<std::size_t>(kind.size(), 10), ' ');
    return out + kind + " " + body;
}

}  // namespace qv::sim
