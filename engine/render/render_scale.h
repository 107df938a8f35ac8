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
// display). A frame's cost is part fixed (the main thread, the 2D layer, the copy to the
// window) and part pixels; the mode learns the fixed share from what each change of scale did,
// so that it steps up only when the next size is predicted to fit. It steps down when a window
// of frames runs over, a twentieth at a time (two when the frames miss the budget on average),
// and up only after the frames have had room for the next larger size for a while; each step up
// that is followed quickly by a step down makes the next step up wait twice as long, so a scene
// near the edge settles instead of pumping between two sizes. When the scene has come down to the
// smallest size without its frames getting shorter (a display that shows every second frame
// whatever is drawn, a machine busy with other work), the scale goes back to where the descent
// began and holds there for a while, ever longer, rather than blur the picture for nothing. So
// does a step down that made the frames dearer while they fitted the budget at the size the
// descent began from: where copying the picture up costs more than the pixels saved.
class AutoRenderScale {
public:
    struct Tuning {
        float budgetMs = 16.7f;
        float lowerAboveMs = 14.0f;  // two windows' mean above this steps down
        float raiseBelowMs = 12.0f;  // the next step's predicted mean under this may step up
        int overBudgetRuns = 4;      // runs of frames over the budget, in a window and the
                                     // one before, that step down
        int window = 30;             // frames judged together
        int settleFrames = 10;       // frames left out after a change of scale
        int raiseWindows = 4;        // windows in a row with room before a step up
        int maxRaiseWindows = 64;
        float fixedShare = 0.4f;  // the guess at the cost that does not follow the pixels
        int holdWindows = 16;     // after a descent that did not pay: windows before another
        int maxHoldWindows = 256;
        float stallMs = 100;  // longer frames are loads or compiles, not the scene's cost
        // A step down that makes the frames dearer by this share is given back, when they
        // fitted under fitsBelowMs where the descent began.
        float dearerShare = 0.05f;
        float fitsBelowMs = 15.0f;
    };
    static constexpr int kSteps = 20;  // the scale moves in twentieths

    AutoRenderScale() = default;
    explicit AutoRenderScale(Tuning t) : t_(t), fixed_(t.fixedShare) {}

    float scale() const { return float(level_) / kSteps; }
    // One frame's work in milliseconds at the current scale; returns the scale for the next.
    float update(float workMs);
    // Back to full size, with no history (a new choice).
    void reset();
    // Leaves the next `frames` out, with no history: a new scene's first frames upload its
    // meshes and are no guide to the ones after.
    void settle(int frames);
    int changes() const { return changes_; }
    // The learnt share of a frame's cost that does not follow the pixels drawn.
    float fixedShare() const { return fixed_; }

private:
    void startWindow();
    void moveTo(int level, double mean);
    void holdAt(int level, double mean);
    void learn(double mean);
    // The mean a window at `to` would have, from one of `mean` at the current level.
    double predict(double mean, int to) const;
    static constexpr int kMinLevel = 10, kMaxLevel = 20;  // 0.5 and 1
    Tuning t_;
    float fixed_ = Tuning{}.fixedShare;
    int level_ = kMaxLevel;
    int settle_ = 0;
    int frames_ = 0, over_ = 0;
    double sum_ = 0;
    int runs_ = 0;      // runs of frames over the budget in this window
    int lastRuns_ = 0;  // and in the last whole one
    bool lateBefore_ = false;
    double lastSum_ = 0;  // the last whole window's work, since the last change
    int lastFrames_ = 0;
    int roomWindows_ = 0;    // windows in a row with room for a step up
    int raiseWindows_ = -1;  // -1: t_.raiseWindows
    int windowsSinceRaise_ = 1 << 20;
    // The last change, until a whole window after it shows what it did.
    int changedFrom_ = 0;
    double meanBefore_ = 0;
    // Where the present run of steps down began, and the frames' mean there.
    int descentFrom_ = 0;
    double descentMean_ = 0;
    int hold_ = 0;          // windows left before stepping down again
    int holdWindows_ = -1;  // -1: t_.holdWindows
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
