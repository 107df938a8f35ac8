#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mud {

// How large the 3D scene is drawn, as a fraction of the window's width and height, before it
// is scaled up to the window; the 2D layer is always drawn at the window's own size. The
// software rasteriser's cost follows the pixels drawn, so this is the cheapest way to hold a
// frame rate on a slow machine or a phone.
struct RenderScaleChoice {
    bool automatic = true;  // follow the frame budget (AutoRenderScale)
    float scale = 1.0f;     // when not automatic: kMinScale to kMaxScale
    bool operator==(const RenderScaleChoice&) const = default;
};

// The process-wide choice (kept across scenes), and the scale the next frame draws at.
class RenderScale {
public:
    static constexpr float kMinScale = 0.5f;
    static constexpr float kMaxScale = 1.0f;
    // The preferences key, holding the same text as the command line: "auto" or a number.
    static constexpr std::string_view kPreferenceKey = "renderScale";

    static RenderScaleChoice choice();
    // A fixed scale is clamped into range.
    static void setChoice(RenderScaleChoice c);
    // The scale the next frame draws at: the fixed one, or the automatic mode's current one.
    static float current();
    // Set by the renderer's automatic mode.
    static void setAutomaticScale(float s);
    // Bumped by every setChoice, so the automatic mode can start over.
    static unsigned generation();

    // "auto", or a number from 0.5 to 1 ("0.75"); nullopt for anything else.
    static std::optional<RenderScaleChoice> parse(std::string_view text);
    static std::string format(RenderScaleChoice c);
    // The choice from the preferences store, when it holds a valid one; a bad value logs one
    // line and leaves the choice as it is.
    static void loadPreference();
    static void savePreference();
};

// The automatic mode's decisions, fed the work time of each frame (without waiting for the
// display). The scale goes down at once when frames run over the budget and up only after
// the frames have had room for the next larger size for a while; each step up that is
// followed quickly by a step down makes the next step up wait twice as long, so a scene near
// the edge settles instead of pumping between two sizes.
class AutoRenderScale {
public:
    struct Tuning {
        float budgetMs = 16.7f;
        float lowerAboveMs = 14.0f;   // a window's mean above this steps down
        float lowerTargetMs = 12.5f;  // the mean a step down aims for
        float raiseBelowMs = 12.0f;   // the next step's predicted mean under this may step up
        int overBudgetFrames = 4;     // this many frames of a window over the budget step down
        int window = 30;              // frames judged together
        int settleFrames = 10;        // frames left out after a change of scale
        int raiseWindows = 4;         // windows in a row with room before a step up
        int maxRaiseWindows = 64;
        float stallMs = 100;  // longer frames are loads or compiles, not the scene's cost
    };
    static constexpr int kSteps = 20;  // the scale moves in twentieths

    AutoRenderScale() = default;
    explicit AutoRenderScale(Tuning t) : t_(t) {}

    float scale() const { return float(level_) / kSteps; }
    // One frame's work in milliseconds at the current scale; returns the scale for the next.
    float update(float workMs);
    // Back to full size, with no history (a new choice).
    void reset();
    // Leaves the next `frames` out, with no history: a new scene's first frames upload its
    // meshes and are no guide to the ones after.
    void settle(int frames);
    int changes() const { return changes_; }

private:
    void startWindow();
    static constexpr int kMinLevel = 10, kMaxLevel = 20;  // 0.5 and 1
    Tuning t_;
    int level_ = kMaxLevel;
    int settle_ = 0;
    int frames_ = 0, over_ = 0;
    double sum_ = 0;
    int roomWindows_ = 0;    // windows in a row with room for a step up
    int raiseWindows_ = -1;  // -1: t_.raiseWindows
    int windowsSinceRaise_ = 1 << 20;
    int changes_ = 0;
};

// A browser frame's cost as AutoRenderScale reads it. The page's animation callback sees only
// the CPU's part of a frame; the GPU's part shows as the interval between callbacks stretching
// past the display's period. A frame shown within the budget (a 60 Hz display's every period,
// a faster one's every second) says nothing about headroom, so its cost is the work; a frame
// that missed costs the interval. nullopt for a stall (a hidden tab, a compile).
std::optional<float> pageFrameCost(float intervalMs, float workMs,
                                   const AutoRenderScale::Tuning& t = {});

}  // namespace mud
