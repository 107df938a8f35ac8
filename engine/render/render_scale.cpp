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
    // What the last scene's frames cost says nothing about the next one's.
    changedFrom_ = descentFrom_ = lastRuns_ = 0;
    lastSum_ = lastFrames_ = 0;
    startWindow();
}

void AutoRenderScale::startWindow() {
    frames_ = over_ = runs_ = 0;
    sum_ = 0;
}

double AutoRenderScale::predict(double mean, int to) const {
    const double pixels = double(to) * to / (double(level_) * level_);
    return mean * (fixed_ + (1 - fixed_) * pixels);
}

// Back to `level`, and no descent for a while, ever longer each time.
void AutoRenderScale::holdAt(int level, double mean) {
    hold_ = holdWindows_;
    holdWindows_ = std::min(t_.maxHoldWindows, holdWindows_ * 2);
    moveTo(level, mean);
    changedFrom_ = descentFrom_ = 0;
}

void AutoRenderScale::moveTo(int level, double mean) {
    changedFrom_ = level_;
    meanBefore_ = mean;
    level_ = level;
    ++changes_;
    settle_ = t_.settleFrames;
    roomWindows_ = 0;
    // Only frames at the new size count from here.
    lastSum_ = lastFrames_ = lastRuns_ = 0;
    startWindow();
}

// Frames that cost `before` at one scale and `mean` at this one: the share that did not
// follow the pixels. One window is a noisy guide (the scene moves on too), so each only
// pulls the estimate part of the way.
void AutoRenderScale::learn(double mean) {
    const double pixels = double(level_) * level_ / (double(changedFrom_) * changedFrom_);
    changedFrom_ = 0;
    if (meanBefore_ <= 0 || std::abs(1 - pixels) < 1e-3) return;
    const double seen = (mean / meanBefore_ - pixels) / (1 - pixels);
    fixed_ = float(0.6 * fixed_ + 0.4 * std::clamp(seen, 0.0, 0.9));
}

float AutoRenderScale::update(float workMs) {
    if (!(workMs >= 0) || workMs > t_.stallMs) return scale();
    if (settle_ > 0) {
        --settle_;
        return scale();
    }
    ++frames_;
    sum_ += workMs;
    const bool late = workMs > t_.budgetMs;
    over_ += late;
    runs_ += late && !lateBefore_;
    lateBefore_ = late;
    const double mean = sum_ / frames_;
    const bool windowDone = frames_ >= t_.window;
    if (raiseWindows_ < 0) raiseWindows_ = t_.raiseWindows;
    if (holdWindows_ < 0) holdWindows_ = t_.holdWindows;
    // A few slow frames in a row (a spawn, a texture's first use, the machine busy for a
    // moment) are not the scene's cost: late frames count by the runs they come in, over this
    // window and the last, unless they fill a third of one.
    const bool severe = over_ >= t_.window / 3;
    if (!windowDone && !severe) return scale();
    // The mean over this window and the last: one window's is noisy.
    const double longMean = (sum_ + lastSum_) / (frames_ + lastFrames_);
    const bool over = severe || longMean > t_.lowerAboveMs || mean > t_.budgetMs ||
                      runs_ + lastRuns_ >= t_.overBudgetRuns;
    if (windowDone && changedFrom_ > level_ && descentMean_ <= t_.fitsBelowMs &&
        mean > meanBefore_ * (1 + t_.dearerShare)) {
        // The step down made the frames dearer: copying the smaller picture up costs more
        // than the pixels it saved (a software rasteriser's copy to the window). The frames
        // fitted where the descent began, so go back there sharp.
        holdAt(descentFrom_ ? descentFrom_ : changedFrom_, mean);
        return scale();
    }
    if (over && hold_ == 0 && level_ > kMinLevel) {
        if (changedFrom_) learn(mean);
        if (!descentFrom_) {
            descentFrom_ = level_;
            descentMean_ = mean;
        }
        // One step at a time, so that a section of the route that is dear whatever the size
        // costs little sharpness; two when the frames miss the budget on average.
        const int to = std::max(kMinLevel, level_ - (mean > t_.budgetMs ? 2 : 1));
        // Up, then straight down again: the next step up waits longer.
        if (windowsSinceRaise_ <= 2)
            raiseWindows_ = std::min(t_.maxRaiseWindows, raiseWindows_ * 2);
        windowsSinceRaise_ = 1 << 20;
        moveTo(to, mean);
        return scale();
    }
    if (over && hold_ == 0 && descentFrom_ >= kMinLevel + 4 && mean >= 0.95 * descentMean_) {
        // A quarter of the pixels left and the frames as long as ever: the scale is not what
        // holds them back.
        holdAt(descentFrom_, mean);
        return scale();
    }
    if (!windowDone) return scale();
    lastRuns_ = runs_;
    lastSum_ = sum_;
    lastFrames_ = frames_;
    if (changedFrom_) learn(mean);
    if (hold_ > 0) --hold_;
    if (windowsSinceRaise_ < (1 << 20)) ++windowsSinceRaise_;
    const bool room =
        level_ < kMaxLevel && over_ == 0 && predict(mean, level_ + 1) < t_.raiseBelowMs;
    roomWindows_ = room ? roomWindows_ + 1 : 0;
    if (roomWindows_ >= raiseWindows_) {
        moveTo(level_ + 1, mean);
        windowsSinceRaise_ = 0;
        descentFrom_ = 0;
        return scale();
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
