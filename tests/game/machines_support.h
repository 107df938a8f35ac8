#pragma once

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "game/state/game_constants.h"
#include "support/process_state.h"

namespace mud::test {

// A clean engine and game state.
inline void resetMachines() {
    resetEngine();
    resetGameState();
}

inline void frames(int n) {
    for (int i = 0; i < n; ++i) World::get().frame(1 / 60.f);
}
inline void runFor(float seconds) {
    frames(static_cast<int>(std::lround(seconds * 60)));
}

inline GameObject& object(const char* path) {
    GameObject* o = World::get().find(path);
    if (!o) throw std::runtime_error(std::string("no object ") + path);
    return *o;
}

// Degrees between two rotations, precise near zero (acos of a dot product is not).
inline float angleDiff(Quat a, Quat b) {
    const Quat d = a.inverse() * b;
    const float v = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    return 2 * std::atan2(v, std::fabs(d.w)) * kRad2Deg;
}

// One change of a watched pattern: when it happened (game seconds) and what it became.
struct Change {
    double at;
    std::string pattern;
};

// Steps frames for `seconds` and records every change of `read()`, the first reading included.
inline std::vector<Change> recordChanges(float seconds, const std::function<std::string()>& read) {
    std::vector<Change> out;
    const int n = static_cast<int>(std::lround(seconds * 60));
    for (int i = 0; i < n; ++i) {
        World::get().frame(1 / 60.f);
        std::string now = read();
        if (out.empty() || out.back().pattern != now) out.push_back({Time::time(), now});
    }
    return out;
}

// "1010": which of the objects are active.
inline std::string activePattern(const std::vector<const char*>& paths) {
    std::string s;
    for (const char* p : paths) s += object(p).activeSelf() ? '1' : '0';
    return s;
}

}  // namespace mud::test
