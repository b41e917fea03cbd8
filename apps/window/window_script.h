#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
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
    // A finger going down and up at window pixel (x, y), counted from the top left like a
    // screenshot; `click` is both at once.
    virtual void press(float x, float y) = 0;
    virtual void release(float x, float y) = 0;
    virtual void click(float x, float y) {
        press(x, y);
        release(x, y);
    }
    // Closes the full-screen ad that is up, as its close cross would.
    virtual bool close_ad(std::string& err) = 0;
    // Calls a component's bound operation: `target` is `Class` or `Class@object` (or
    // `GameObject@object` for SetActive and Destroy), `arg` its argument as written.
    virtual bool call(const std::string& target, const std::string& op,
                      const std::optional<std::string>& arg, std::string& err) = 0;
    virtual void note(const std::string& line) = 0;
};

// A quorvane-sim script played in the window, one action a line, timed by the run's unscaled
// clock (`frames` by the window's frames). The window acts on `wait S`, `frames N`,
// `tap OBJECT`, `call TARGET OPERATION [ARG]`, `drive VERTICAL HORIZONTAL SECONDS`,
// `brake SECONDS`, `set NAME VALUE`, `close-ad`, `back` and, of its own, `click X Y` (a tap at a
// window pixel from the top left, which goes through the overlays and the interface as a
// player's would) and `hold X Y SECONDS` (a finger held there, as on a pedal). The simulator's
// other actions (expectations, restarts) have no meaning in front of a player and are skipped
// with a note.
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

    // Runs every action due at `now` (seconds); called once a frame.
    void step(double now, ScriptHost& host);
    bool done() const { return next_ >= actions_.size() && !waiting(); }
    const std::vector<Action>& actions() const { return actions_; }
    const std::vector<std::string>& skipped() const { return skipped_; }

private:
    bool waiting() const { return until_ >= 0 || frames_left_ > 0; }
    // What a timed action holds, let go when its time is up.
    void let_go(ScriptHost& host);

    std::string label_;
    std::vector<Action> actions_;
    std::vector<std::string> skipped_;
    std::size_t next_ = 0;
    double until_ = -1;
    long long frames_left_ = 0;
    std::vector<std::string> held_axes_;
    std::optional<std::pair<float, float>> held_pixel_;
};

}  // namespace qv::window
