/*
 * Runs the state machine that moves an object: each step picks or follows a state, advances its
 * clock, writes the pose to the driven transform and then runs the passes on top. Parameter values
 * live in values_, indexed like controller.parameters and filled lazily by prepare. State changes
 * go through enter, so the clock and the starting pose are reset together with the state.
 */
#include "engine/anim/animator.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/animation_system.h"
#include "engine/core/log.h"
#include "engine/core/object.h"

namespace mud {

namespace {

// Needs at least one key, with times strictly increasing. Outside the keyed range the end value
// holds; inside, keys at 1 s and 3 s read at 1.5 s blend by (1.5 - 1) / (3 - 1) = 0.25.
Vec3 sample(const std::vector<Keyframe>& keys, float t) {
    if (t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    auto next = std::upper_bound(keys.begin(), keys.end(), t,
                                 [](float time, const Keyframe& k) { return time < k.time; });
    auto prev = next - 1;
    return lerp(prev->value, next->value, (t - prev->time) / (next->time - prev->time));
}

float smoothstep(float p) {
    return p * p * (3 - 2 * p);
}

}  // namespace

void Animator::describe(Schema<Animator>& s) {
    s.field("controller", &Animator::controller);
    s.field("speed", &Animator::speed);
    s.method("play", &Animator::play);
}

// Rebuilds the values from the defaults on first use and whenever the parameter count changes,
// which also discards values set before that. Parameters beyond the defaults start false.
void Animator::prepare() const {
    // The controller may be filled in after the component was added (objects built in code).
    if (prepared_ && values_.size() == controller.parameters.size()) return;
    values_ = controller.defaults;
    values_.resize(controller.parameters.size(), false);
    prepared_ = true;
}

void Animator::setBool(std::string_view name, bool value) {
    prepare();
    const int i = controller.findParameter(name);
    if (i < 0) {
        Log::error("Animator on '" + gameObject().name() + "' has no parameter '" +
                   std::string(name) + "'");
        return;
    }
    values_[i] = value;
}

bool Animator::getBool(std::string_view name) const {
    prepare();
    const int i = controller.findParameter(name);
    if (i < 0) {
        Log::error("Animator on '" + gameObject().name() + "' has no parameter '" +
                   std::string(name) + "'");
        return false;
    }
    return values_[i];
}

bool Animator::hasParameter(std::string_view name) const {
    return controller.findParameter(name) >= 0;
}

void Animator::play(std::string stateName) {
    const int i = controller.findState(stateName);
    if (i < 0) {
        Log::error("Animator on '" + gameObject().name() + "' has no state '" + stateName + "'");
        return;
    }
    enter(i);
}

const std::string& Animator::currentState() const {
    static const std::string none;
    return current_ >= 0 && current_ < static_cast<int>(controller.states.size())
               ? controller.states[current_].name
               : none;
}

void Animator::addPass(std::unique_ptr<Pass> pass) {
    if (pass) passes_.push_back(std::move(pass));
}

void Animator::onEnable() {
    AnimationSystem::get().add(*this);
}
void Animator::onDisable() {
    AnimationSystem::get().remove(*this);
}

void Animator::step(float dt) {
    prepare();
    if (controller.states.empty()) return;
    // A state entered here does not have its transitions tested until the next step.
    if (current_ < 0 || current_ >= static_cast<int>(controller.states.size())) {
        enter(controller.defaultState);
    } else {
        followTransitions();
    }
    const float scaled = dt * speed;
    time_ += scaled;
    pose(scaled);
    // Passes get the unscaled dt, so `speed` does not slow them.
    for (auto& p : passes_) p->apply(*this, dt);
}

void Animator::enter(int state) {
    current_ = state;
    time_ = 0;
    const AnimatorState& s = controller.states[state];
    GameObject* driven = s.target.empty() ? &gameObject() : gameObject().find(s.target);
    // Set even when null: pose then does nothing, while the state's clock and transitions carry
    // on.
    driven_ = driven;
    if (!driven) {
        Log::error("Animator on '" + gameObject().name() + "': state '" + s.name + "' drives '" +
                   s.target + "', which is not there");
        return;
    }
    const Transform& t = driven->transform();
    fromPosition_ = t.localPosition();
    fromRotation_ = t.localRotation();
    fromScale_ = t.localScale();
}

void Animator::followTransitions() {
    // One transition a frame at most, the first in listed order whose condition holds.
    for (const AnimatorTransition& t : controller.transitions) {
        // A transition from any state is skipped while its target is playing; otherwise a
        // parameter that stays set would re-enter it each frame and keep restarting its clock.
        if (t.from >= 0 ? t.from != current_ : t.to == current_) continue;
        const bool go = t.parameter >= 0 ? values_[t.parameter] == t.value : finished();
        if (go) {
            enter(t.to);
            return;
        }
    }
}

bool Animator::finished() const {
    const AnimatorMotion& m = controller.states[current_].motion;
    return m.finishes() && time_ >= m.length();
}

void Animator::pose(float dt) {
    GameObject* driven = driven_.get();
    if (!driven) return;
    Transform& t = driven->transform();
    const AnimatorMotion& m = controller.states[current_].motion;
    switch (m.kind) {
        case AnimatorMotion::Kind::None:
            break;
        case AnimatorMotion::Kind::Clip: {
            const float length = m.length();
            float at = time_;
            if (m.loop) {
                // fmod keeps the sign of time_, which goes negative with a negative speed: -0.25
                // in a 1-second clip becomes 0.75.
                at = std::fmod(at, length);
                if (at < 0) at += length;
            }
            if (!m.position.empty()) t.setLocalPosition(sample(m.position, at));
            if (!m.euler.empty()) t.setLocalEulerAngles(sample(m.euler, at));
            if (!m.scale.empty()) t.setLocalScale(sample(m.scale, at));
            break;
        }
        case AnimatorMotion::Kind::Spin:
            if (dt != 0) {
                // Turns from the current rotation, not the one at entry, so the steps add up over
                // frames. Multiplying on the right turns about the object's own axis.
                t.setLocalRotation(t.localRotation() *
                                   Quat::angleAxis(m.degreesPerSecond * dt, m.axis));
            }
            break;
        case AnimatorMotion::Kind::Pose: {
            // A zero duration goes straight to the pose and avoids dividing by zero. Otherwise a
            // quarter of the time gives 0.25 * 0.25 * 2.5 = 0.15625 of the move.
            const float p = m.duration > 0 ? smoothstep(clampf(time_ / m.duration, 0, 1)) : 1.0f;
            if (m.posePosition) t.setLocalPosition(lerp(fromPosition_, *m.posePosition, p));
            if (m.poseEuler) t.setLocalRotation(slerp(fromRotation_, Quat::euler(*m.poseEuler), p));
            if (m.poseScale) t.setLocalScale(lerp(fromScale_, *m.poseScale, p));
            break;
        }
    }
}

}  // namespace mud
