#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/schema.h"
#include "engine/math/vec.h"

namespace mud {

// A value of one channel at a time, in seconds from the start of its state.
struct Keyframe {
    float time = 0;
    Vec3 value;
};

// How a state moves the object it drives while it plays.
struct AnimatorMotion {
    enum class Kind { None, Clip, Spin, Pose };
    Kind kind = Kind::None;

    // Clip: local position, Euler angles and scale, linear between keys. A channel without
    // keys is left alone; Euler keys are interpolated as numbers, so 0 to 360 is a full turn.
    std::vector<Keyframe> position, euler, scale;
    bool loop = false;

    // Spin: a steady turn about a local axis, for as long as the state lasts.
    Vec3 axis{0, 1, 0};
    float degreesPerSecond = 0;

    // Pose: from wherever the object is when the state starts to these local values over
    // `duration` seconds, easing in and out. Channels left empty are not touched.
    std::optional<Vec3> posePosition, poseEuler, poseScale;
    float duration = 0;

    // Seconds until the motion has finished: a clip's last key, a pose's duration; a spin
    // never finishes and an empty state finishes at once.
    float length() const;
    bool finishes() const { return kind != Kind::Spin && !(kind == Kind::Clip && loop); }
};

struct AnimatorState {
    std::string name;
    std::string target;  // path of the driven object below the animator's own; "" is itself
    AnimatorMotion motion;
};

// Leaves state `from` (any state when -1) for `to` when bool parameter `parameter` equals
// `value`; with no parameter (-1), when `from` has finished its motion.
struct AnimatorTransition {
    int from = -1;
    int to = 0;
    int parameter = -1;
    bool value = true;
};

// The states of an animator and the rules that move between them, as scene data describes
// them: inline on the component or in a file under content/ shared by many objects.
//
//   "controller": {
//     "parameters": ["goUp", "goBack"],          // or {"goUp": false, ...} with defaults
//     "states": [
//       { "name": "Closed" },                    // holds whatever pose it finds
//       { "name": "Raised", "target": "Pole", "pose": { "euler": [0, 0, 80], "duration": 1 } },
//       { "name": "Swing", "target": "Pole",
//         "clip": { "loop": true, "euler": [[0, [0, 0, 0]], [1, [0, 30, 0]], [2, [0, 0, 0]]] } },
//       { "name": "Drill", "spin": { "axis": [0, 0, 1], "speed": 720 } } ],
//     "default": "Closed",                       // else the first state
//     "transitions": [
//       { "to": "Raised", "when": "goUp" },      // from any state
//       { "from": "Closed", "to": "Swing", "when": "goBack" },
//       { "from": "Swing", "to": "Closed", "when": "goBack", "is": false } ] }
//
// A transition without "when" is taken once its "from" state has finished its motion. Each
// frame the first transition in listed order whose condition holds is taken, at most one; a
// transition from any state never re-enters the state already playing.
struct AnimatorController {
    std::vector<std::string> parameters;
    std::vector<bool> defaults;  // one per parameter
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    int defaultState = 0;
    std::string file;  // the content file it was read from, or "" when inline

    int findState(std::string_view name) const;
    int findParameter(std::string_view name) const;

    // Reads the JSON form (as a scene file writes it inline); empty with `error` set on fault.
    static std::optional<AnimatorController> parse(std::string_view json, std::string& error);
};

template <>
struct FieldCodec<AnimatorController> {
    static bool read(const Value& v, AnimatorController& out, ReadContext& cx);
    static void write(Value& v, const AnimatorController& x);
};

}  // namespace mud
