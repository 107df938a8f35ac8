/*
 * Checks a frame rate readout and a probe that logs when its screen is shown or hidden. The
 * readout counts frames and game time until a window of at least 0.2 s is full, then stores the
 * average and starts the next window. The tests choose the length of each frame themselves, so the
 * public counters can be compared with exact numbers. The probe is read through the log, filtered
 * by screenLines().
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "game/diagnostics/fps_display.h"
#include "game/diagnostics/my_test.h"
#include "support/process_state.h"

namespace mud::test {
namespace {

using game::FpsDisplay;
using game::MyTest;
// Exact in binary, so window boundaries land where the arithmetic says: 13 frames of 1/64 s
// are the first to reach 0.2 s, and 13 / (13/64) is exactly 64.
constexpr float kDt = 1.0f / 64.0f;

class Diagnostics : public ::testing::Test {
protected:
    void SetUp() override { resetEngine(); }
    void TearDown() override { World::get().reset(); }
    static void frames(int n, float dt = kDt) {
        for (int i = 0; i < n; ++i) World::get().frame(dt);
    }
    static FpsDisplay& addReadout() {
        return World::get().createObject("Fps")->addComponent<FpsDisplay>();
    }
};

TEST_F(Diagnostics, TheReadoutAveragesWindowsOfAtLeastAFifthOfASecond) {
    auto& fps = addReadout();
    frames(12);
    // 12 frames make 0.1875 s, just short of a window, so no average exists yet and the field
    // still holds 0.
    EXPECT_EQ(fps.fps, 0);
    EXPECT_EQ(fps.flameCnt, 12);
    EXPECT_FLOAT_EQ(fps.dt, 12 * kDt);
    frames(1);
    EXPECT_EQ(fps.fps, 64);
    EXPECT_EQ(fps.flameCnt, 0);
    // The new window starts at the moment the old one closed, so no game time falls between the
    // two.
    EXPECT_FLOAT_EQ(fps.startTime, 13 * kDt);
    frames(12);
    EXPECT_EQ(fps.fps, 64) << "kept between refreshes";
    frames(1, 1.0f / 32);
    EXPECT_EQ(fps.fps, 59) << "13 frames in 14/64 s is 59.4, truncated";
}

TEST_F(Diagnostics, AReadoutStartedLateMeasuresItsFirstWindowFromGameStart) {
    // The first window counts from time 0, not from when the component was added: one frame over
    // about 60 s truncates to 0. That frame also closes the window, so the 13 that follow measure
    // a normal 64.
    frames(240, 0.25f);  // one minute of game time
    auto& fps = addReadout();
    frames(1);
    EXPECT_EQ(fps.fps, 0) << "one frame in a window of over 60 s";
    EXPECT_EQ(fps.readout().text, "FPS:0");
    frames(13);
    EXPECT_EQ(fps.fps, 64);
}

TEST_F(Diagnostics, TheReadoutFreezesWhilePausedAndOvershootsAfterwards) {
    auto& fps = addReadout();
    // 13 frames close the first window and 5 are already counted in the second when the pause
    // begins.
    frames(13 + 5);
    ASSERT_EQ(fps.fps, 64);
    Time::setTimeScale(0);
    frames(100);
    EXPECT_EQ(fps.fps, 64);
    EXPECT_EQ(fps.flameCnt, 105);
    Time::setTimeScale(1);
    frames(8);  // 13 frames of game time since the window began
    // 113 frames are divided by the 13/64 s of game time that passed: 113 * 64 / 13 gives 556 in
    // whole numbers.
    EXPECT_EQ(fps.fps, (5 + 100 + 8) * 64 / 13) << "the paused frames count, their time does not";
}

TEST_F(Diagnostics, TheStripIsATenthOfTheScreenHighAlongTheBottom) {
    struct Case {
        int width, height;
        float top, size;
    };
    // The size is the height divided by 10 in whole numbers, and the top is the height less that:
    // 1085 gives 108 and 977. A height of 9 gives a strip of size 0 at the very bottom.
    const Case cases[] = {
        {1920, 1080, 972, 108}, {1920, 1085, 977, 108}, {1280, 720, 648, 72}, {800, 9, 9, 0}};
    auto& fps = addReadout();
    // Set by hand without stepping a frame, so readout() has to format whatever the field holds.
    fps.fps = 58;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        Screen::setSize(c.width, c.height);
        const FpsDisplay::Readout r = fps.readout();
        EXPECT_EQ(r.rect.x, 0);
        EXPECT_EQ(r.rect.y, c.top);
        EXPECT_EQ(r.rect.w, c.width);
        EXPECT_EQ(r.rect.h, c.size);
        EXPECT_EQ(r.fontSize, c.size);
        EXPECT_EQ(r.text, "FPS:58");
    }
}

std::vector<std::string> screenLines() {
    std::vector<std::string> out;
    for (const Log::Line& l : Log::lines()) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test that drops the log lines of other parts.
        if (l.text.rfind("Screen ", 0) == 0) out.push_back(l.text);
    }
    return out;
}

TEST_F(Diagnostics, TheScreenProbeLogsEachShowAndHide) {
    GameObject* panel = World::get().createObject("Panel");
    GameObject* screen = World::get().createObject("Screen", panel);
    auto& probe = screen->addComponent<MyTest>();
    frames(3);
    EXPECT_EQ(screenLines(), std::vector<std::string>{"Screen Enabled"}) << "nothing at start";

    Log::clear();
    // Hiding through the parent and switching off the component itself must log the same pair. No
    // frame runs in between, so the lines are written during the calls.
    panel->setActive(false);
    panel->setActive(true);
    probe.setEnabled(false);
    probe.setEnabled(true);
    EXPECT_EQ(screenLines(), (std::vector<std::string>{"Screen Disabled", "Screen Enabled",
                                                       "Screen Disabled", "Screen Enabled"}));
}

TEST_F(Diagnostics, AScreenThatLoadsInactiveSaysNothingUntilShown) {
    GameObject* screen = World::get().createObject("Screen");
    // Made inactive before the probe is added; otherwise adding it to an active object could
    // already log a show.
    screen->setActive(false);
    screen->addComponent<MyTest>();
    frames(2);
    EXPECT_TRUE(screenLines().empty());
    screen->setActive(true);
    EXPECT_EQ(screenLines(), std::vector<std::string>{"Screen Enabled"});
}

}  // namespace
}  // namespace mud::test
