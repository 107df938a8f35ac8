#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "engine/app/settings_file.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/prefs/prefs.h"
#include "engine/render/render_scale.h"
#include "render_window.h"

namespace mud::test {
namespace {

TEST(RenderScale, ParsesAutoOrAScaleInRangeAndNothingElse) {
    struct Case {
        const char* text;
        std::optional<RenderScaleChoice> want;
    } cases[] = {
        {"auto", RenderScaleChoice{}},
        {"1", RenderScaleChoice{false, 1.0f}},
        {"0.5", RenderScaleChoice{false, 0.5f}},
        {"0.75", RenderScaleChoice{false, 0.75f}},
        {"0.49", std::nullopt},
        {"1.01", std::nullopt},
        {"", std::nullopt},
        {"Auto", std::nullopt},
        {"0.7x", std::nullopt},
        {"nan", std::nullopt},
        {"inf", std::nullopt},
        {"-1", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RenderScale::parse(c.text), c.want) << c.text;
        if (c.want) {
            EXPECT_EQ(RenderScale::parse(RenderScale::format(*c.want)), c.want) << c.text;
        }
    }
}

class RenderScaleChoices : public ::testing::Test {
protected:
    void SetUp() override {
        Prefs::openInMemory();
        RenderScale::setChoice({});
        Log::setEcho(false);
        Log::clear();
        dir_ =
            std::filesystem::temp_directory_path() / ("mud_settings_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        std::filesystem::remove_all(dir_);
        RenderScale::setChoice({});
        Prefs::close();
    }
    void writeSettings(const std::string& text) {
        std::ofstream(dir_ / SettingsFile::kFileName) << text;
    }
    std::filesystem::path dir_;
};

TEST_F(RenderScaleChoices, TheStoreAndTheSettingsFileSetTheChoiceAndBadValuesKeepIt) {
    // No file is no fault and changes nothing.
    EXPECT_TRUE(SettingsFile::apply(dir_.string()));
    EXPECT_EQ(RenderScale::choice(), RenderScaleChoice{});

    writeSettings("# this machine is slow\n  render-scale = 0.8   # sharp enough\n");
    EXPECT_TRUE(SettingsFile::apply(dir_.string()));
    EXPECT_EQ(RenderScale::choice(), (RenderScaleChoice{false, 0.8f}));
    EXPECT_FLOAT_EQ(RenderScale::current(), 0.8f);

    // Bad lines are skipped, each named once, and the good one still applies.
    writeSettings("render-scale = 3\nshadows = high\nrender-scale = 0.6\n");
    EXPECT_FALSE(SettingsFile::apply(dir_.string()));
    EXPECT_EQ(RenderScale::choice(), (RenderScaleChoice{false, 0.6f}));
    EXPECT_EQ(Log::countContaining("settings.cfg:1: render-scale '3'"), 1u);
    EXPECT_EQ(Log::countContaining("settings.cfg:2: unknown setting 'shadows'"), 1u);

    // The player's choice in the store, in the same words as the command line.
    Prefs::setString(RenderScale::kPreferenceKey, "auto");
    RenderScale::loadPreference();
    EXPECT_EQ(RenderScale::choice(), RenderScaleChoice{});
    Prefs::setString(RenderScale::kPreferenceKey, "tiny");
    RenderScale::setChoice({false, 0.7f});
    RenderScale::loadPreference();
    EXPECT_EQ(RenderScale::choice(), (RenderScaleChoice{false, 0.7f}));
    EXPECT_EQ(Log::countContaining("renderScale 'tiny'"), 1u);
    RenderScale::savePreference();
    EXPECT_EQ(Prefs::getString(RenderScale::kPreferenceKey), "0.7");

    // A fixed scale set in code is held in range.
    RenderScale::setChoice({false, 0.1f});
    EXPECT_FLOAT_EQ(RenderScale::current(), RenderScale::kMinScale);
}

// A scene whose frame costs `fixed` plus `pixels` at full size, times the pixels' share, with
// a deterministic ripple of +-`ripple` of it.
struct Scene {
    float fixed, pixels, ripple = 0;
    float cost(float scale, int frame) const {
        const float wobble = ripple * float((frame * 7919) % 101 - 50) / 50.0f;
        return (fixed + pixels * scale * scale) * (1 + wobble);
    }
};

struct ScaleRun {
    float finalScale = 1;
    int changes = 0;
    int overBudget = 0;  // frames over 16.7 ms after the first second
};

ScaleRun drive(AutoRenderScale& a, int frames, const std::function<float(float, int)>& cost,
               int from = 0) {
    ScaleRun r;
    const int before = a.changes();
    for (int i = from; i < from + frames; ++i) {
        const float w = cost(a.scale(), i);
        if (i - from >= 60 && w > 16.7f) ++r.overBudget;
        a.update(w);
    }
    r.finalScale = a.scale();
    r.changes = a.changes() - before;
    return r;
}

TEST(AutoRenderScale, SettlesWhereTheFrameFitsTheBudgetWithoutPumping) {
    struct Case {
        const char* name;
        Scene scene;
        float minScale, maxScale;
        int maxChanges;
    } cases[] = {
        {"cheap: stays sharp", {2, 6}, 1.0f, 1.0f, 0},
        {"heavy: a few steps down to fit", {3, 16}, 0.75f, 0.85f, 3},
        {"heavy with a ripple", {3, 16, 0.2f}, 0.7f, 0.85f, 4},
        {"near the edge with a ripple", {2, 13, 0.25f}, 0.8f, 0.95f, 4},
        {"hopeless: the floor and no lower", {5, 60}, 0.5f, 0.5f, 5},
    };
    for (const Case& c : cases) {
        AutoRenderScale a;
        const ScaleRun r = drive(a, 6000, [&](float s, int i) { return c.scene.cost(s, i); });
        EXPECT_GE(r.finalScale, c.minScale) << c.name;
        EXPECT_LE(r.finalScale, c.maxScale) << c.name;
        EXPECT_LE(r.changes, c.maxChanges) << c.name;
        if (c.minScale > 0.5f) {
            EXPECT_LE(r.overBudget, 60) << c.name;  // under 1 % of frames
        }
    }
}

TEST(AutoRenderScale, StallsDoNotLowerItAndCheaperScenesRaiseItAgain) {
    AutoRenderScale a;
    // Loads and compiles: far over the budget but not the scene's cost.
    drive(a, 1200, [](float s, int i) { return i % 97 == 0 ? 400.0f : Scene{2, 8}.cost(s, i); });
    EXPECT_FLOAT_EQ(a.scale(), 1.0f);
    EXPECT_EQ(a.changes(), 0);
    // A new scene's first frames upload its meshes.
    a.settle(30);
    drive(a, 30, [](float, int) { return 60.0f; });
    EXPECT_EQ(a.changes(), 0);

    drive(a, 600, [](float s, int i) { return Scene{3, 30}.cost(s, i); });
    EXPECT_LT(a.scale(), 0.7f);
    // Within a minute of a cheap scene, back to the full size.
    const ScaleRun back = drive(a, 3600, [](float s, int i) { return Scene{2, 6}.cost(s, i); });
    EXPECT_FLOAT_EQ(back.finalScale, 1.0f);
}

TEST(AutoRenderScale, ShortBurstsOfSlowFramesLeaveItSharp) {
    // A scene with room to spare, and every five seconds a few slow frames no scale shortens
    // (a spawn, a texture's first use, the machine busy elsewhere).
    AutoRenderScale a;
    const ScaleRun r = drive(a, 7200, [](float s, int i) {
        return i % 300 < 6 ? 25.0f : Scene{6, 5, 0.15f}.cost(s, i);
    });
    EXPECT_FLOAT_EQ(r.finalScale, 1.0f);
    EXPECT_EQ(r.changes, 0);
    // Slow frames that keep coming are the scene's own cost, and do lower it.
    AutoRenderScale b;
    const ScaleRun heavy = drive(b, 1200, [](float s, int i) {
        return i % 10 < 2 ? Scene{6, 14}.cost(s, i) : Scene{6, 5}.cost(s, i);
    });
    EXPECT_LT(heavy.finalScale, 1.0f);
}

TEST(AutoRenderScale, ADescentThatDoesNotShortenTheFramesIsUndone) {
    // A display that shows every second frame, whatever is drawn: each frame reads as two
    // periods. A smaller scale buys nothing, so it goes back and tries again ever later.
    AutoRenderScale a;
    int sharp = 0, downs = 0, lastDown = -1, gap = 0;
    float prev = a.scale();
    for (int i = 0; i < 20000; ++i) {
        a.update(33.3f);
        if (a.scale() >= 1.0f) ++sharp;
        if (a.scale() < prev && prev >= 1.0f) {  // a new descent
            if (lastDown >= 0) {
                EXPECT_GT(i - lastDown, gap) << "descent " << downs;
                gap = i - lastDown;
            }
            lastDown = i;
            ++downs;
        }
        prev = a.scale();
    }
    EXPECT_FLOAT_EQ(a.scale(), 1.0f);
    EXPECT_GE(sharp, 18000);
    EXPECT_LE(downs, 6);
}

TEST(AutoRenderScale, AStepDownThatCopiesDearerThanItSavesIsGivenBackWhileFramesFit) {
    // A software rasteriser: any scale under 1 pays a copy up to the window, dearer at first
    // than the pixels it saves.
    auto copying = [](float fullMs) {
        return [fullMs](float s, int i) {
            const Scene scene{5, fullMs - 5, 0.1f};
            return scene.cost(s, i) + (s < 0.999f ? 2.5f : 0.0f);
        };
    };
    struct Case {
        const char* name;
        float fullMs;
        float minScale;  // the least it may reach after the first minute
    } cases[] = {
        {"fits at full size with little room: stays sharp", 14.6f, 0.95f},
        {"misses at full size: goes down to where it pays", 19.0f, 0.5f},
    };
    for (const Case& c : cases) {
        AutoRenderScale a;
        const auto cost = copying(c.fullMs);
        drive(a, 3600, cost);
        float least = 1;
        int sharp = 0;
        for (int i = 3600; i < 10800; ++i) {
            a.update(cost(a.scale(), i));
            least = std::min(least, a.scale());
            sharp += a.scale() >= 1.0f;
        }
        EXPECT_GE(least, c.minScale) << c.name;
        if (c.minScale > 0.9f) {
            EXPECT_GE(sharp, 7200 * 9 / 10) << c.name;
        } else {
            EXPECT_LT(a.scale(), 0.8f) << c.name << ": the frames fit only well below";
        }
    }
}

TEST(AutoRenderScale, AStepUpThatRunsOverWaitsLongerEachTime) {
    // The full size is much dearer than its smaller neighbour suggests (a cliff: say a
    // screen-filling effect that only fits at full size).
    auto cliff = [](float s, int) { return s > 0.99f ? 17.5f : 9.0f; };
    AutoRenderScale a;
    int ups = 0, lastUp = -1, firstGap = 0, lastGap = 0;
    bool gapsGrow = true;
    float prev = a.scale();
    for (int i = 0; i < 20000; ++i) {
        a.update(cliff(a.scale(), i));
        if (a.scale() > prev && a.scale() >= 1.0f) {
            ++ups;
            if (lastUp >= 0) {
                const int gap = i - lastUp;
                gapsGrow = gapsGrow && gap >= lastGap;  // up to the longest wait
                if (firstGap == 0) firstGap = gap;
                lastGap = gap;
            }
            lastUp = i;
        }
        prev = a.scale();
    }
    EXPECT_TRUE(gapsGrow);
    EXPECT_GE(lastGap, 4 * firstGap);
    EXPECT_LE(ups, 8);  // in 5.5 minutes, the last a minute apart
}

// In the browser the work is the CPU's part only; the GPU's part shows in the interval
// between animation frames.
TEST(PageFrameCost, ReadsMissedFramesByTheirIntervalAndShownOnesByTheirWork) {
    struct Case {
        const char* name;
        float intervalMs, workMs;
        std::optional<float> want;
    } cases[] = {
        {"60 Hz, fits: the work, not the period", 16.7f, 4, 4.0f},
        {"60 Hz with a late timestamp", 18.2f, 4, 4.0f},
        {"120 Hz, fits", 8.3f, 3, 3.0f},
        {"120 Hz, every second period: within the budget", 16.7f, 10, 10.0f},
        {"60 Hz, missed once", 33.3f, 4, 33.3f},
        {"the GPU far behind", 62, 9, 62.0f},
        {"120 Hz, three periods", 25, 5, 25.0f},
        {"a stall: a hidden tab, a compile", 250, 5, std::nullopt},
        {"the first frame", 0, 6, 6.0f},
    };
    for (const Case& c : cases) EXPECT_EQ(pageFrameCost(c.intervalMs, c.workMs), c.want) << c.name;
}

// Fed through that rule, a page whose frames fit keeps its full size, one whose frames miss
// the display steps down and stays there, and a hidden tab's return changes nothing.
TEST(PageFrameCost, HoldsAFittingPageAndLowersOneThatMissesTheDisplay) {
    struct Case {
        const char* name;
        float periodMs;  // the display's
        float gpuMs;     // at full size; about the square of the scale
        float cpuMs;
        float minScale, maxScale;
    } cases[] = {
        {"60 Hz, fits", 16.67f, 12, 4, 1, 1},
        {"120 Hz, fits every second period", 8.33f, 14, 3, 1, 1},
        {"60 Hz, the GPU twice too slow", 16.67f, 30, 4, 0.5f, 0.75f},
        {"a phone's GPU at 120 Hz, too slow", 8.33f, 24, 3, 0.5f, 0.85f},
    };
    for (const Case& c : cases) {
        AutoRenderScale a;
        int misses = 0, laterChanges = 0;
        for (int i = 0; i < 3600; ++i) {
            const float s = a.scale();
            const float gpu = c.gpuMs * s * s * (1 + 0.1f * float(i % 7) / 7);
            // Shown at the first display period after the GPU is done.
            float interval = std::ceil(std::max(gpu, c.cpuMs) / c.periodMs) * c.periodMs;
            if (i % 500 == 499) interval = 3000;  // the tab was hidden
            if (i >= 1800 && interval > 16.7f * 1.25f && interval < 100) ++misses;
            const int changes = a.changes();
            if (const std::optional<float> cost = pageFrameCost(interval, c.cpuMs)) a.update(*cost);
            if (i >= 1800) laterChanges += a.changes() - changes;
        }
        EXPECT_GE(a.scale(), c.minScale) << c.name;
        EXPECT_LE(a.scale(), c.maxScale) << c.name;
        // Once settled: at most 10 % of the frames late, and no pumping.
        EXPECT_LE(misses, 180) << c.name;
        EXPECT_LE(laterChanges, c.maxScale < 1 ? 4 : 0) << c.name;
    }
}

// The render tests' window, attached, with a small scene and the automatic scale chosen.
void attachWithAutomaticScale(RenderWindow& w) {
    w.attach();
    ASSERT_EQ(w.load("RenderBasics"), "");
    RenderScale::setChoice({});
}

// A swap that waits for the display (vsync) holds every frame to the refresh period. Read as
// work, that wait would drive a cheap scene to the smallest scale.
TEST(AutoRenderScale, AWaitForTheDisplayAfterTheWorkIsNotReadAsWork) {
    RenderWindow& w = RenderWindow::get();
    if (!w.ok()) GTEST_SKIP() << "no GL window here";
    ASSERT_NO_FATAL_FAILURE(attachWithAutomaticScale(w));
    RenderSystem& r = w.renderer();
    using Ms = std::chrono::duration<float, std::milli>;
    constexpr auto kWait = std::chrono::milliseconds(150);  // far above any frame's own work
    for (bool workDone : {true, false}) {
        const auto start = std::chrono::steady_clock::now();
        r.beginFrame();
        r.render();
        r.afterGUI();
        if (workDone) r.workDone();
        std::this_thread::sleep_for(kWait);  // the display's wait
        r.framePresented();
        const float whole = Ms(std::chrono::steady_clock::now() - start).count();
        if (workDone) {
            EXPECT_GT(r.stats().workMs, 0.0f);
            EXPECT_LE(r.stats().workMs, whole - Ms(kWait).count() + 1.0f);
        } else {
            EXPECT_GE(r.stats().workMs, Ms(kWait).count());  // the owner said nothing: all of it
        }
    }
    w.detach();
}

// The window holds each frame back until the next one's update is done, so that the two
// overlap. The held swap runs once, before anything touches the window (and before a scene
// load, so the loading frame is on screen); a frame's cost runs from one swap to the next,
// with the update that overlapped it and without the display's wait.
TEST(AutoRenderScale, AHeldFrameIsShownOnceBeforeTheNextDrawsAndCostsFromSwapToSwap) {
    RenderWindow& w = RenderWindow::get();
    if (!w.ok()) GTEST_SKIP() << "no GL window here";
    ASSERT_NO_FATAL_FAILURE(attachWithAutomaticScale(w));
    RenderSystem& r = w.renderer();
    constexpr auto kUpdate = std::chrono::milliseconds(30);
    constexpr auto kWait = std::chrono::milliseconds(150);
    int shown = 0;
    auto present = [&] {
        ++shown;
        r.workDone();
        std::this_thread::sleep_for(kWait);  // the display's wait
        r.framePresented();
    };
    for (int frame = 0; frame < 3; ++frame) {
        r.beginFrame();
        EXPECT_EQ(shown, frame - (frame > 0)) << "held until the next frame draws";
        std::this_thread::sleep_for(kUpdate);  // the game's update
        r.render();
        EXPECT_EQ(shown, frame) << "the held frame goes up as this one starts drawing";
        r.afterGUI();
        r.flush();
        r.holdPresent(present);
    }
    using Ms = std::chrono::duration<float, std::milli>;
    EXPECT_GE(r.stats().workMs, Ms(kUpdate).count());
    EXPECT_LT(r.stats().workMs, Ms(kWait).count());
    mud::Scene none("none");
    r.sceneUnloading(none);
    EXPECT_EQ(shown, 3) << "a load shows the frame held";
    r.presentHeld();
    EXPECT_EQ(shown, 3);
    w.detach();
}

}  // namespace
}  // namespace mud::test
