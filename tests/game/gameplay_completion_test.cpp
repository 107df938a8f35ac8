/*
 * Tests how a run ends: by completion, which pays coins and records time and stars, or by failure,
 * which tells the player why. Both end in GamePlayManager, which freezes time and sound, shows its
 * panel and requests ads; levels and money live in GameConstants and Prefs. CompletionTest covers
 * rewards, unlocking and the rewarded video that skips a level, and FailReasonTest covers the
 * reasons for failing. Each run has to be started and its briefing dismissed before it can end.
 * Tests with a table of cases call SetUp again by hand so that one case does not start from
 * another's ended run.
 */
#include <cstdio>
#include <vector>
#include <functional>
#include <set>

#include "engine/ads/native_ad_view.h"
#include "engine/vehicle/follow_camera.h"
#include "gameplay_fixture.h"

namespace mud::game::test {
namespace {

using GC = GameConstants;

class CompletionTest : public GameplayTest {
protected:
    // A level on the road: briefing dismissed, `timeLeft` on the countdown.
    void driving(int level, float timeLeft = 100.0f) {
        startRun(level);
        drive();
        frame();
        // Set after the frame, so no countdown step comes between this value and a LevelComplete
        // called straight afterwards. The reward checks depend on the exact number.
        timer().timeLeft = timeLeft;
    }
};

TEST_F(CompletionTest, CompletionPaysTheRewardShowsThePanelAndFreezes) {
    Prefs::setFloat("currency", 500.0f);
    driving(2, 57.3f);
    gpm().LevelComplete();

    // 500 in the purse plus 400 for the level plus 57.3 for the time left. The purse keeps the
    // fraction, while the label rounds 457.3 to 457.
    EXPECT_NEAR(Prefs::getFloat("currency"), 957.3f, 1e-3);
    EXPECT_EQ(text("Canvas/CompletePanel/Coins"), "Reward Coins :457");
    EXPECT_TRUE(active("Canvas/CompletePanel"));
    EXPECT_TRUE(GC::isLevelComplete);
    // LevelComplete has already moved on to the next level, whereas the log line checked further
    // down still gives the level just finished, 2.
    EXPECT_EQ(GC::activeLevel, 3);
    EXPECT_EQ(GC::privacyCount, 1);
    // Time scale and audio pause are separate switches, and both must be set for the game to stand
    // still in silence.
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_TRUE(AudioListener::pause());
    EXPECT_FALSE(obj("CameraRig/MainCamera").getComponent<AudioListener>()->enabled());
    const auto& car = *obj("Car1").getComponent<CarController>();
    EXPECT_EQ(car.audioType, CarController::AudioType::Off);
    EXPECT_EQ(car.maxEngineVolume, 0.0f);
    EXPECT_TRUE(Log::contains("activeLevel : 2"));
    EXPECT_TRUE(Log::contains("activeCharacter : 1"));
    // Completion asks for interstitial placement 2 and failure for 3; the native ad, placement 8,
    // is the same for both.
    EXPECT_EQ(AdSdk::countRequests(AdOp::ShowInterstitial, 2), 1u);
    EXPECT_EQ(AdSdk::countRequests(AdOp::ShowNativeAd, 8), 1u);
    EXPECT_TRUE(obj("Canvas/NativeAd").getComponent<NativeAdView>()->hasAd());
}

TEST_F(CompletionTest, RewardShownRoundsHalvesToEven) {
    const struct {
        // The two halves tell the rounding rules apart: 402.5 goes down to 402 and 403.5 up to
        // 404, where rounding halves up would give 403 for the first.
        float timeLeft;
        const char* shown;
    } cases[] = {{57.3f, "457"}, {2.5f, "402"}, {3.5f, "404"}, {0.0f, "400"}};
    for (const auto& c : cases) {
        SetUp();
        driving(1, c.timeLeft);
        gpm().LevelComplete();
        EXPECT_EQ(text("Canvas/CompletePanel/Coins"), std::string("Reward Coins :") + c.shown);
    }
}

// The fixture's table stops at level 9: level 10 has no thresholds and earns one star.
TEST_F(CompletionTest, TheCompletePanelShowsTheTimeTheStarsAndANewBest) {
    struct Case {
        int level;
        float timeLeft;
        int stars;
        bool best;
        float recordAfter;
    };
    // The three level 4 cases build on each other and must keep their order: 57.34 sets the
    // record, 30 leaves it and 71 beats it. More time left is better. Level 10 shows that a record
    // is kept even without star thresholds.
    const Case cases[] = {
        {4, 57.34f, 2, true, 57.34f},  // the first record
        {4, 30.0f, 1, false, 57.34f},  // slower: the record stands
        {4, 71.0f, 3, true, 71.0f},
        {10, 95.0f, 1, true, 95.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level * 1000 + c.timeLeft);
        // A fresh run of the scene, with the records of the runs before it.
        const std::vector<Prefs::Entry> kept = Prefs::entries();
        // SetUp starts with an empty store, so the records were copied out above and are put back
        // below. The purse and the other keys are left to start anew.
        SetUp();
        for (const Prefs::Entry& e : kept) {
            // The value type follows from the key: best times are floats, stars are integers.
            // Writing one as the other would not restore the record as the game stored it.
            if (e.key.rfind("bestTime", 0) == 0) Prefs::setFloat(e.key, float(e.floatValue));
            if (e.key.rfind("stars", 0) == 0) Prefs::setInt(e.key, int(e.intValue));
        }
        Prefs::setFloat("currency", 500.0f);
        driving(c.level, c.timeLeft);
        gpm().LevelComplete();
        char shown[32];
        // One decimal, so 57.34 is expected as "57.3 s left", while the record itself keeps the
        // full value.
        std::snprintf(shown, sizeof shown, "%.1f s left", c.timeLeft);
        EXPECT_EQ(text("Canvas/CompletePanel/TimeLeft"), shown);
        EXPECT_EQ(obj("Canvas/CompletePanel/NewBest").activeSelf(), c.best);
        for (int k = 1; k <= 3; ++k) {
            const Color col =
                obj("Canvas/CompletePanel/Star" + std::to_string(k)).getComponent<Image>()->color;
            // Full opacity marks an earned star. With two stars, images 1 and 2 must be opaque and
            // image 3 must not.
            EXPECT_EQ(col.a == 1.0f, k <= c.stars) << k;
        }
        EXPECT_FLOAT_EQ(Prefs::getFloat("bestTime" + std::to_string(c.level)), c.recordAfter);
        // The coins are as they always were.
        EXPECT_NEAR(Prefs::getFloat("currency"), 500.0f + 400.0f + c.timeLeft, 1e-3);
    }
    // The runs of level 4 earned 2, 1 and 3 stars in turn; the weaker second run does not stand in
    // the way of the 3.
    EXPECT_EQ(Prefs::getInt("stars4"), 3);
    EXPECT_EQ(Prefs::getInt("stars10"), 1);
}

TEST_F(CompletionTest, NextLevelUnlocksOnlyFromTheHighestUnlockedLevel) {
    struct Case {
        int level;
        int unlocked;  // 0: never stored (a fresh install)
        int levelAfter;
        int unlockedAfter;
        bool logged;
    };
    // Replaying level 3 with 7 unlocked moves on to 4 and leaves the 7 alone. A level at or above
    // the stored count raises it to the next one: 7 gives 8, and 9 with only 3 stored jumps to 10.
    // Level 10 gives 11, one more than there are levels.
    const Case cases[] = {
        {3, 7, 4, 7, false},  {7, 7, 8, 8, true},     {1, 0, 2, 2, true},
        {9, 3, 10, 10, true}, {10, 10, 11, 11, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        SetUp();
        // For 0 the key stays absent instead of being stored as 0, as a fresh install has it.
        if (c.unlocked) Prefs::setInt("unlockedLevels", c.unlocked);
        Prefs::save();
        // Must come before the load, so that the manager starts with this level.
        GC::activeLevel = c.level;
        load();
        gpm().nextLevel();
        EXPECT_EQ(GC::activeLevel, c.levelAfter);
        EXPECT_EQ(Prefs::getInt("unlockedLevels"), c.unlockedAfter);
        EXPECT_EQ(Log::contains("activeLevelAfterIncrement : " + std::to_string(c.levelAfter)),
                  c.logged);
    }
}

TEST_F(CompletionTest, FailureShowsThePanelAndCountsOncePerRun) {
    driving(4);
    Prefs::setFloat("currency", 10.0f);
    gpm().GameOver();
    gpm().toggleConfirmPanel(true);
    gpm().GameOver();
    // Two calls but one count, as the count goes by run. The ads go by call, which is why two of
    // each are expected below.
    EXPECT_EQ(GC::privacyCount, 1);
    EXPECT_TRUE(active("Canvas/FailPanel")) << "every entry shows the panel again";
    EXPECT_EQ(AdSdk::countRequests(AdOp::ShowInterstitial, 3), 2u);
    EXPECT_EQ(AdSdk::countRequests(AdOp::ShowNativeAd, 8), 2u);
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_TRUE(AudioListener::pause());
    EXPECT_EQ(GC::activeLevel, 4);
    EXPECT_FALSE(GC::isLevelComplete);
    EXPECT_FLOAT_EQ(Prefs::getFloat("currency"), 10.0f);

    // Runs on after the failure to show that the once-per-run rule does not cover completion: 1
    // becomes 2.
    gpm().LevelComplete();
    EXPECT_EQ(GC::privacyCount, 2) << "every completion counts";
}

TEST_F(CompletionTest, RewardedVideoFromTheLevelFiveFailurePanelSkipsToLevelSix) {
    Prefs::setInt("unlockedLevels", 5);
    driving(5);
    seconds(2.0f);  // the reward listener subscribes 2 s into the drive
    gpm().GameOver();
    // The video has to be marked ready first, or the press would end in the "no reward" text
    // instead.
    AdSdk::setRewardedReady(VaroAdHandler::kRewardedVideoPlacement, true);
    gpm().showRewardedAd();
    gpm().showRewardedAd();  // a second press before the video ends
    AdSdk::finishVideo();
    frame();
    frame();
    EXPECT_EQ(GC::activeLevel, 6);
    EXPECT_EQ(Prefs::getInt("unlockedLevels"), 6);
    // The fixture has no LevelSelection scene, so each skip that tries to load it leaves one such
    // line. Counting the lines counts the skips, and the double press must yield one.
    EXPECT_EQ(Log::countContaining("unknown scene 'LevelSelection'"), 1u) << "one skip only";
    EXPECT_EQ(AdSdk::rewardedVideoCompletedSubscribers(), 0u);
}

TEST_F(CompletionTest, ARewardedVideoRewardsOnlyTheControllerOnScreen) {
    driving(3);
    seconds(2.0f);
    // Two seconds into the drive the controller is subscribed. If it stayed subscribed after the
    // restart, the video below would be answered twice.
    EXPECT_EQ(AdSdk::rewardedVideoCompletedSubscribers(), 1u);
    gpm().restartGame();
    frames(2);  // the old controller goes with its scene; the new one starts
    drive();
    // The new controller needs its own two seconds of driving before it listens for the reward.
    seconds(2.0f);
    AdSdk::setRewardedReady(VaroAdHandler::kRewardedVideoPlacement, true);
    gpm().GameOver();
    gpm().showRewardedAd();
    AdSdk::finishVideo();
    frame();
    // From 3 to 4. A listener left over from the first scene would have added another level.
    EXPECT_EQ(GC::activeLevel, 4) << "one level, not one per scene load";
}

TEST_F(CompletionTest, NoVideoReadySaysSoAndPreloadsAnother) {
    driving(1);
    gpm().GameOver();
    const size_t loads = AdSdk::countRequests(AdOp::LoadRewardedVideo, 7);
    // No video was marked ready, so the press changes the text and shows nothing.
    gpm().showRewardedAd();
    EXPECT_EQ(text("Canvas/FailPanel/RewardText"), "No Reward At the Moment");
    EXPECT_EQ(AdSdk::countRequests(AdOp::ShowRewardedVideo), 0u);
    EXPECT_GE(AdSdk::countRequests(AdOp::LoadRewardedVideo, 7), loads);
    frames(10);
    // Ten frames later the level is still the same: without a finished video there is no skip.
    EXPECT_EQ(GC::activeLevel, 1);
}

}  // namespace
}  // namespace mud::game::test

namespace mud::game::test {
namespace {

class FailReasonTest : public GameplayTest {
protected:
    void driving(int level) {
        // The helpers below send Car1 into areas and obstacles, so it is made the active car
        // before the run starts.
        GameConstants::ActiveCar1 = true;
        startRun(level);
        drive();
        frame();
    }
    // The reason sits on the area's component and is read on entry, so it must be set first. One
    // area in the scene can thus serve as river, cliff, lake or ditch.
    static void failAt(std::string_view area, FailReason reason) {
        obj(area).getComponent<DestinationPoint>()->failReason = reason;
        enter(area, "Car1");
    }
    static void hit(FailReason reason) {
        obj("Obstacle").getComponent<Obstacles>()->failReason = reason;
        enter("Obstacle", "Car1");
        // An obstacle does not fail the level at once: one second after the hit the panel is still
        // hidden, and after 3.1 s it is up.
        seconds(3.1f);
    }
};

TEST_F(FailReasonTest, EveryWayToFailTellsThePanelWhy) {
    struct Case {
        const char* how;
        // A function rather than a value, because it needs the objects of the run that is started
        // just before it is called.
        std::function<void()> fail;
        const char* shown;  // the panel's first line
        const char* name;   // GamePlayManager.failReason, as the driver reads it
    };
    const Case cases[] = {
        {"the countdown",
         [] {
             timer().timeLeft = 1.2f;
             frames(20);
         },
         "Time ran out!", "time"},
        {"an unnamed failure area", [] { enter("FailArea", "Car1"); }, "You left the road!",
         "offRoad"},
        {"the river", [] { failAt("FailArea", FailReason::River); }, "You drove into the river!",
         "river"},
        {"a cliff", [] { failAt("FailArea", FailReason::Cliff); }, "You drove off the cliff!",
         "cliff"},
        {"the lake", [] { failAt("FailArea", FailReason::Lake); }, "You drove into the lake!",
         "lake"},
        {"a ditch", [] { failAt("FailArea", FailReason::Ditch); }, "You drove into the ditch!",
         "ditch"},
        {"a closed street", [] { failAt("FailArea", FailReason::ClosedRoad); },
         "That road is closed!", "closedRoad"},
        {"an unnamed obstacle",
         [] {
             // Does the same as hit but leaves the reason untouched, so the obstacle's own
             // default, crash, is what gets tested. The plain FailArea entry does this for
             // offRoad.
             enter("Obstacle", "Car1");
             seconds(3.1f);
         },
         "You crashed!", "crash"},
        {"a sheep", [] { hit(FailReason::Animal); }, "You hit an animal!", "animal"},
        {"a barrier", [] { hit(FailReason::Barrier); }, "You hit a barrier!", "barrier"},
        {"a rock", [] { hit(FailReason::Rock); }, "You hit a rock!", "rock"},
        {"a walker, by name", [] { gpm().failLevel("person"); }, "You hit a person!", "person"},
        {"a traffic car", [] { gpm().GameOver(FailReason::Car); }, "You hit a car!", "car"},
        {"the bridge", [] { gpm().failLevel("bridge"); }, "The bridge broke!", "bridge"},
        {"a caller that says nothing", [] { gpm().GameOver(); }, "Try again!", "none"},
        {"a name that is no reason", [] { gpm().failLevel("banana"); }, "Try again!", "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // The first failure of a run is the one that counts, so each case needs a run that has not
        // failed yet.
        SetUp();
        driving(3);
        c.fail();
        EXPECT_TRUE(active("Canvas/FailPanel"));
        EXPECT_EQ(text("Canvas/FailPanel/Reason"), c.shown);
        EXPECT_EQ(failReasonInfo(gpm().failReason).name, c.name);
        // The tip is empty exactly when no reason is known; each real reason must come with
        // advice.
        EXPECT_EQ(text("Canvas/FailPanel/Tip").empty(), gpm().failReason == FailReason::None);
        EXPECT_TRUE(Log::contains(std::string("level failed: ") + c.name));
    }
    // The unknown name is the last case, so no SetUp has run since and its complaint can still be
    // looked up. The name falls back to None rather than being dropped, so the level fails all the
    // same.
    EXPECT_TRUE(Log::contains("'banana' is no failure reason"));
}

TEST_F(FailReasonTest, TheFirstFailureOfARunDecidesAndARestartForgetsIt) {
    driving(1);
    hit(FailReason::Animal);
    gpm().toggleConfirmPanel(true);
    // A second failure in the same run must not replace the reason already shown.
    gpm().GameOver(FailReason::TimeUp);  // the frozen countdown, say
    EXPECT_EQ(text("Canvas/FailPanel/Reason"), "You hit an animal!");

    gpm().restartGame();
    frames(2);
    // The reason belongs to the run: after the reload it is back to None, and the river below can
    // count as a first failure.
    EXPECT_EQ(gpm().failReason, FailReason::None);
    drive();
    failAt("FailArea", FailReason::River);
    EXPECT_EQ(text("Canvas/FailPanel/Reason"), "You drove into the river!");
}

TEST_F(FailReasonTest, AnObstacleHitShakesTheCameraBeforeThePanel) {
    driving(2);
    // Switched on by hand so that the camera whose shaking is checked is active.
    obj("CameraRig/MainCamera").setActive(true);
    enter("Obstacle", "Car1");
    auto* camera = obj("CameraRig/MainCamera").getComponent<FollowCamera>();
    EXPECT_TRUE(camera->shaking());
    // Lies between the two events: the shaking is over by now, but the panel is not due until
    // later.
    seconds(1.0f);
    EXPECT_FALSE(camera->shaking()) << "a jolt, not a quake";
    EXPECT_FALSE(active("Canvas/FailPanel"));
}

TEST_F(FailReasonTest, EveryReasonHasItsOwnNameAndWords) {
    std::set<std::string_view> names;
    for (const auto& [name, reason] : failReasonNames()) {
        const FailReasonInfo& info = failReasonInfo(reason);
        EXPECT_EQ(info.name, name);
        EXPECT_FALSE(info.what.empty()) << name;
        // insert reports false for a name already in the set, so two reasons sharing a name would
        // fail here.
        EXPECT_TRUE(names.insert(info.name).second) << name;
        FailReason back = FailReason::None;
        // The result is checked apart from the value, because back already starts as None and that
        // reason would match even if the lookup failed.
        EXPECT_TRUE(failReasonFromName(name, back));
        EXPECT_EQ(back, reason);
    }
    // Counts on BridgeBroke being the last value and on the values running from 0 without gaps;
    // the + 1 is for None. A reason added to the enum after it needs this line changed, and one
    // added before it without a name makes the sizes differ.
    EXPECT_EQ(names.size(), static_cast<size_t>(FailReason::BridgeBroke) + 1);
}

}  // namespace
}  // namespace mud::game::test
