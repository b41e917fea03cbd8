#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/op_binding.h"

namespace qv {

// An animation event: at `time` seconds into its clip, call an operation.
struct AnimationEvent {
    float time = 0;
    OpBinding call;
};

// An authored clip. It starts when its bool parameter turns true (`whenTrue`), when its trigger
// is set, or on its own when `autoPlay`. While it plays, its events fire in time order and
// `positionKeys` (if any) move the object relative to where the clip began.
struct AnimationClip {
    std::string name;
    float length = 1;
    bool loop = false;
    bool autoPlay = false;
    std::string whenTrue;
    std::string trigger;
    std::vector<AnimationEvent> events;
    std::vector<std::pair<float, Vec3>> positionKeys;
};

template <>
struct FieldCodec<AnimationClip> {
    static void read(const nlohmann::json& j, const LoadContext& ctx, AnimationClip& out);
};

QV_FIELD_TYPE_NAME(AnimationClip, "animation clip");

// A small animator: bool parameters and triggers start clips; clips advance in scaled time.
class Animator : public Component {
public:
    std::vector<AnimationClip> clips;
    std::map<std::string, bool> bools;

    void on_enable() override;
    void update() override;

    void set_bool(const std::string& name, bool value);
    bool get_bool(const std::string& name) const;
    void set_trigger(const std::string& name);
    void play(const std::string& clip);
    const std::string& playing() const { return playing_; }
    float clip_time() const { return static_cast<float>(time_); }

    static void bind(Binder<Animator>& b);

private:
    void begin(const AnimationClip& clip);

    std::string playing_;
    double time_ = 0;  // double, like the clock: a float sum of 1/60 steps misses 1.5 by a frame
    Vec3 origin_{0, 0, 0};
};

}  // namespace qv
