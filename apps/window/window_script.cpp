#include "apps/window/window_script.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

namespace qv::window {

namespace {

bool number(const std::string& s, double& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end && std::isfinite(out);
}

}  // namespace

std::optional<WindowScript> WindowScript::load(const std::filesystem::path& file,
                                               std::string& err) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        err = file.string() + ": cannot read the script";
        return std::nullopt;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return parse(ss.str(), file.string(), err);
}

std::optional<WindowScript> WindowScript::parse(const std::string& text, const std::string& label,
                                                std::string& err) {
    WindowScript s;
    s.label_ = label;
    std::istringstream lines(text);
    std::string line;
    int n = 0;
    while (std::getline(lines, line)) {
        ++n;
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        Action a;
        a.line = n;
        if (!(words >> a.verb)) continue;
        for (std::string w; words >> w;) a.args.push_back(w);
        auto fail = [&](const std::string& why) {
            err = label + ":" + std::to_string(n) + ": " + why;
            return std::nullopt;
        };
        double v = 0;
        if (a.verb == "wait") {
            if (a.args.size() != 1 || !number(a.args[0], v) || v < 0)
                return fail("wait wants one number of seconds");
        } else if (a.verb == "tap") {
            if (a.args.size() != 1) return fail("tap wants one object name or path");
        } else if (a.verb == "drive") {
            if (a.args.size() != 3) return fail("drive wants VERTICAL HORIZONTAL SECONDS");
            for (auto& x : a.args)
                if (!number(x, v)) return fail("drive: '" + x + "' is not a number");
            if (number(a.args[2], v) && v < 0) return fail("drive: seconds must not be negative");
        } else if (a.verb == "set") {
            if (a.args.size() != 2) return fail("set wants NAME VALUE");
        } else if (a.verb == "back") {
            if (!a.args.empty()) return fail("back takes nothing");
        } else if (a.verb == "click") {
            if (a.args.size() != 2) return fail("click wants X Y");
            for (auto& x : a.args)
                if (!number(x, v) || v < 0) return fail("click: '" + x + "' is not a pixel");
        } else {
            s.skipped_.push_back(label + ":" + std::to_string(n) + ": '" + a.verb +
                                 "' is for the simulator; the window skips it");
            continue;
        }
        s.actions_.push_back(std::move(a));
    }
    return s;
}

void WindowScript::step(double now, ScriptHost& host) {
    for (;;) {
        if (waiting()) {
            if (now + 1e-9 < until_) return;
            until_ = -1;
            if (driving_) {
                host.set_axis("Vertical", 0);
                host.set_axis("Horizontal", 0);
                driving_ = false;
            }
        }
        if (next_ >= actions_.size()) return;
        const Action& a = actions_[next_++];
        const std::string where = label_ + ":" + std::to_string(a.line) + ": ";
        std::string err;
        if (a.verb == "wait") {
            until_ = now + std::stod(a.args[0]);
        } else if (a.verb == "tap") {
            if (!host.tap(a.args[0], err)) host.note(where + err);
        } else if (a.verb == "drive") {
            host.set_axis("Vertical", std::stof(a.args[0]));
            host.set_axis("Horizontal", std::stof(a.args[1]));
            driving_ = true;
            until_ = now + std::stod(a.args[2]);
        } else if (a.verb == "set") {
            if (!host.set_service(a.args[0], a.args[1], err)) host.note(where + err);
        } else if (a.verb == "back") {
            host.back();
        } else if (a.verb == "click") {
            host.click(std::stof(a.args[0]), std::stof(a.args[1]));
        }
    }
}

}  // namespace qv::window
