/*
 * Checks the level countdown: its starting value, when it runs and stands still, how it is written
 * on the HUD, and what happens as it nears zero. The tests start a level, which opens with a
 * briefing that holds the clock, and call drive() to let it run. Most then set timeLeft by hand to
 * land near a boundary and step a few frames. The number in the timer and the text on screen are
 * checked separately, since the text is rounded.
 */
#include "gameplay_fixture.h"

namespace mud::game::test {
namespace {

using GC = GameConstants;

class TimerTest : public GameplayTest {
protected:
    static std::string clock() { return text("Canvas/Hud/Countdown"); }
};

TEST_F(TimerTest, EachLevelStartsFromItsLimit) {
    const struct {
        int level;
        float limit;
        const char* shown;
    } cases[] = {{1, 130, "2:10"}, {2, 130, "2:10"}, {3, 130, "2:10"}, {4, 150, "2:30"},
                 {5, 130, "2:10"}, {6, 190, "3:10"}, {7, 190, "3:10"}, {8, 150, "2:30"},
                 {9, 280, "4:40"}, {10, 330, "5:30"}};
    // SetUp() is called again for each row so that every level starts from a fresh scene and not
    // from the state the row before left behind.
    for (const auto& c : cases) {
        SetUp();
        startRun(c.level);
        EXPECT_NEAR(timer().timeLeft, c.limit, 0.05f) << c.level;
        EXPECT_EQ(clock(), c.shown) << c.level;
    }
    // Numbers on either side of the ten levels get 300 s. The one frame already counted, about
    // 0.017 s, fits in the tolerance.
    for (int level : {0, 11}) {
        SetUp();
        startRun(level);  // no briefing freezes these: the first frame already counts
        EXPECT_NEAR(timer().timeLeft, 300.0f, 0.05f) << level;
    }
}

TEST_F(TimerTest, TheBriefingAndThePauseHoldTheCountdown) {
    startRun(9);
    const float atStart = timer().timeLeft;
    seconds(5.0f);
    EXPECT_EQ(clock(), "4:40");
    // Exact equality is meant here: while the briefing is open not even one frame may be taken
    // off.
    EXPECT_EQ(timer().timeLeft, atStart);

    drive();
    seconds(2.0f);
    const float driven = timer().timeLeft;
    EXPECT_NEAR(driven, atStart - 2.0f, 0.05f);
    gpm().pauseGame();
    seconds(3.0f);
    EXPECT_EQ(timer().timeLeft, driven);
    gpm().resumeGame();
    frame();
    EXPECT_LT(timer().timeLeft, driven);
}

TEST_F(TimerTest, ShowsWholeMinutesAndRoundedSeconds) {
    // Minutes are cut and seconds rounded, so 125.4 gives 2:05 and 9.6 gives 0:10. The edge is
    // 59.6, whose seconds would round to 60: it stays at 0:59 and does not become 0:60.
    const struct {
        float timeLeft;
        const char* shown;
    } cases[] = {{59.6f, "0:59"}, {60.2f, "1:00"}, {9.6f, "0:10"}, {125.4f, "2:05"}};
    startRun(1);
    Time::setTimeScale(0);  // frame time 0: the value is shown as set
    for (const auto& c : cases) {
        timer().timeLeft = c.timeLeft;
        frame();
        EXPECT_EQ(clock(), c.shown) << c.timeLeft;
    }
}

TEST_F(TimerTest, RunningOutFailsTheLevelOnce) {
    startRun(1);
    drive();
    frame();
    // One frame of 0.25 s leaves 0.95 s. That already fails the level, while the text still rounds
    // up to 0:01, so the failure comes before the clock reads zero.
    timer().timeLeft = 1.2f;
    frame(0.25f);
    EXPECT_NEAR(timer().timeLeft, 0.95f, 1e-4);
    EXPECT_EQ(clock(), "0:01");
    EXPECT_TRUE(active("Canvas/FailPanel"));
    EXPECT_EQ(AdSdk::countRequests(AdOp::ShowInterstitial, 3), 1u);

    gpm().toggleConfirmPanel(true);
    frames(30);
    EXPECT_TRUE(active("Canvas/ConfirmPanel")) << "the frozen countdown fails no more";
    EXPECT_EQ(AdSdk::countRequests(AdOp::ShowInterstitial, 3), 1u);
    EXPECT_EQ(AdSdk::countRequests(AdOp::ShowNativeAd, 8), 1u);
}

TEST_F(TimerTest, TheLastTenSecondsShowInRedAndTick) {
    startRun(1);
    drive();
    frame();
    const Text& shown = *obj("Canvas/Hud/Countdown").getComponent<Text>();
    const Color normal = shown.color;
    const AudioSource& tick = *obj("Clock").getComponent<AudioSource>();
    // Six frames take off 0.1 s and leave 10.2, still outside the warning. Twenty more take off
    // 0.33 s and leave about 9.87, inside it.
    timer().timeLeft = 10.3f;
    frames(6);
    EXPECT_EQ(shown.color.r, normal.r) << "10.2 s left is not yet the last ten";
    EXPECT_FALSE(tick.isPlaying());
    frames(20);
    EXPECT_EQ(shown.color.r, timer().warnColor.r);
    EXPECT_EQ(shown.color.g, timer().warnColor.g);
    EXPECT_TRUE(tick.isPlaying());
    timer().startTimer(30);
    frame();
    EXPECT_EQ(shown.color.g, normal.g) << "a restarted countdown is back to its colour";
}

TEST_F(TimerTest, StopsBelowZero) {
    startRun(1);
    drive();
    frame();
    gpm().toggleComplatePanel(false);  // nothing freezes the clock from here
    timer().timeLeft = 0.1f;
    Time::setTimeScale(1);
    frame(0.25f);
    EXPECT_TRUE(timer().stop);
    EXPECT_EQ(clock(), "0:00");
    const float stopped = timer().timeLeft;
    // The scale is set to 1 once more so that the five frames carry real time. The unchanged value
    // then comes from the stop flag and not from a frozen game.
    Time::setTimeScale(1);
    frames(5);
    EXPECT_EQ(timer().timeLeft, stopped);
}

}  // namespace
}  // namespace mud::game::test
