#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qv::window {

// What a script action does in the window.
class ScriptHost {
public:
    virtual ~ScriptHost() = default;
    // Clicks the button of the object at this path or with this unique name.
    virtual bool tap(const std::string& object, std::string& err) = 0;
    virtual void set_axis(const std::string& axis, float value) = 0;
    virtual bool set_service(const std::string& name, const std::string& value,
                             std::string& err) = 0;
    virtual void back() = 0;
    // A tap of the finger at window pixel (x, y), counted from the top left like a screenshot.
    virtual void click(float x, float y) = 0;
    virtual void note(const std::string& line) = 0;
};

// A quorvane-sim script played in the window, one action a line, timed by the run's unscaled
// clock. The window acts on `wait S`, `tap OBJECT`, `drive VERTICAL HORIZONTAL SECONDS`,
// `set NAME VALUE`, `back` and, of its own, `click X Y` (a tap at a window pixel, from the top
// left, which goes through the overlays and the interface as a player's would); the simulator's
// other actions (expectations, restarts) have no
// meaning in front of a player and are skipped with a note.
class WindowScript {
public:
    struct Action {
        int line = 0;
        std::string verb;
        std::vector<std::string> args;
    };

    static std::optional<WindowScript> load(const std::filesystem::path& file, std::string& err);
    static std::optional<WindowScript> parse(const std::string& text, const std::string& label,
                                             std::string& err);

    // Runs every action due at `now` (seconds).
    void step(double now, ScriptHost& host);
    bool done() const { return next_ >= actions_.size() && !waiting(); }
    const std::vector<Action>& actions() const { return actions_; }
    const std::vector<std::string>& skipped() const { return skipped_; }

private:
    bool waiting() const { return until_ >= 0; }

    std::string label_;
    std::vector<Action> actions_;
    std::vector<std::string> skipped_;
    std::size_t next_ = 0;
    double until_ = -1;
    bool driving_ = false;
};

}  // namespace qv::window
