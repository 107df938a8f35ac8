#include "engine/render/render_scale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/decimal.h"
#include "engine/core/log.h"
#include "engine/prefs/prefs.h"

namespace mud {
namespace {

struct State {
    RenderScaleChoice choice;
    float automatic = 1.0f;
    unsigned generation = 0;
};

State& state() {
    static State s;
    return s;
}

float clampScale(float s) {
    return std::clamp(s, RenderScale::kMinScale, RenderScale::kMaxScale);
}

}  // namespace

RenderScaleChoice RenderScale::choice() {
    return state().choice;
}

void RenderScale::setChoice(RenderScaleChoice c) {
    c.scale = std::isfinite(c.scale) ? clampScale(c.scale) : kMaxScale;
    State& s = state();
    s.choice = c;
    s.automatic = kMaxScale;
    ++s.generation;
}

float RenderScale::current() {
    const State& s = state();
    return s.choice.automatic ? s.automatic : s.choice.scale;
}

void RenderScale::setAutomaticScale(float scale) {
    state().automatic = clampScale(scale);
}

unsigned RenderScale::generation() {
    return state().generation;
}

std::optional<RenderScaleChoice> RenderScale::parse(std::string_view text) {
    if (text == "auto") return RenderScaleChoice{};
    const std::optional<double> d = parseDecimal(text);
    const float v = d ? static_cast<float>(*d) : 0.0f;
    if (!d || v < kMinScale || v > kMaxScale) return std::nullopt;
    return RenderScaleChoice{false, v};
}

std::string RenderScale::format(RenderScaleChoice c) {
    if (c.automatic) return "auto";
    char text[16];
    std::snprintf(text, sizeof text, "%g", double(c.scale));
    return text;
}

void RenderScale::loadPreference() {
    if (!Prefs::hasKey(kPreferenceKey)) return;
    const std::string text = Prefs::getString(kPreferenceKey);
    if (auto c = parse(text)) {
        setChoice(*c);
    } else {
        Log::warning("preferences: " + std::string(kPreferenceKey) + " '" + text +
                     "' is not \"auto\" or a scale from 0.5 to 1; keeping " + format(choice()));
    }
}

void RenderScale::savePreference() {
    Prefs::setString(kPreferenceKey, format(choice()));
}

void AutoRenderScale::reset() {
    *this = AutoRenderScale(t_);
}

void AutoRenderScale::settle(int frames) {
    settle_ = std::max(settle_, frames);
    roomWindows_ = 0;
    startWindow();
}

void AutoRenderScale::startWindow() {
    frames_ = over_ = 0;
    sum_ = 0;
}

float AutoRenderScale::update(float workMs) {
    if (!(workMs >= 0) || workMs > t_.stallMs) return scale();
    if (settle_ > 0) {
        --settle_;
        return scale();
    }
    ++frames_;
    sum_ += workMs;
    if (workMs > t_.budgetMs) ++over_;
    const double mean = sum_ / frames_;
    const bool windowDone = frames_ >= t_.window;
    if (raiseWindows_ < 0) raiseWindows_ = t_.raiseWindows;
    if (level_ > kMinLevel &&
        (over_ >= t_.overBudgetFrames || (windowDone && mean > t_.lowerAboveMs))) {
        // Pixels cost about the square of the scale: aim for the target, one or two steps
        // down at a time, so that a burst of other work on the machine costs little sharpness.
        const double aim = level_ * std::sqrt(t_.lowerTargetMs / std::max(mean, 1e-3));
        const int to =
            std::clamp(int(std::floor(aim)), std::max(kMinLevel, level_ - 2), level_ - 1);
        // Up, then straight down again: the next step up waits longer.
        if (windowsSinceRaise_ <= 2)
            raiseWindows_ = std::min(t_.maxRaiseWindows, raiseWindows_ * 2);
        level_ = to;
        ++changes_;
        settle_ = t_.settleFrames;
        roomWindows_ = 0;
        windowsSinceRaise_ = 1 << 20;
        startWindow();
        return scale();
    }
    if (!windowDone) return scale();
    if (windowsSinceRaise_ < (1 << 20)) ++windowsSinceRaise_;
    const double next = double(level_ + 1) / level_;
    const bool room = level_ < kMaxLevel && mean * next * next < t_.raiseBelowMs && over_ == 0;
    roomWindows_ = room ? roomWindows_ + 1 : 0;
    if (roomWindows_ >= raiseWindows_) {
        ++level_;
        ++changes_;
        settle_ = t_.settleFrames;
        roomWindows_ = 0;
        windowsSinceRaise_ = 0;
    }
    startWindow();
    return scale();
}

std::optional<float> pageFrameCost(float intervalMs, float workMs,
                                   const AutoRenderScale::Tuning& t) {
    // The first frame, or a clock that went back: the work is all there is.
    if (!(intervalMs > 0)) return workMs;
    if (intervalMs > t.stallMs) return std::nullopt;
    // Timestamps jitter by a millisecond or so around the display's period.
    if (intervalMs <= t.budgetMs * 1.25f) return workMs;
    return std::max(intervalMs, workMs);
}

}  // namespace mud
