/*
 * These tests follow a rewarded video from loading through showing to the completion that calls
 * subscribed handlers. Finishing a video only marks the completion as due, and the next world
 * frame delivers it, so a test must step a frame before it looks at the calls. Handlers are
 * component and method pairs kept by the SDK, and the later tests change that list by destroying,
 * repeating, refusing, removing or adding pairs, some of them in the middle of a delivery.
 */
#include "ads_fixture.h"

namespace mud::test {
namespace {

class AdsRewardedTest : public AdsTest {
protected:
    void SetUp() override {
        // The base goes first because it resets the SDK and loads the configuration that
        // initialize then keeps.
        AdsTest::SetUp();
        AdSdk::initialize(true);
    }
    // One video shown and watched to its end; its completion is delivered on the next frame.
    static void watchOne() {
        // Sets the video ready directly, skipping the half-second load.
        AdSdk::setRewardedReady(kRewarded, true);
        AdSdk::showRewardedVideo(kRewarded);
        // A failed assertion here returns from this helper only, and the calling test carries on.
        ASSERT_NE(AdSdk::fullScreenAd(), nullptr);
        AdSdk::finishVideo();
        frames(1);
    }
    using Calls = std::vector<std::string>;
    static const Calls& calls() { return AdsProbe::calls(); }
};

// Ads show over a paused game, so loading counts real frames, not game time.
TEST_F(AdsRewardedTest, VideoBecomesReadyItsDelayAfterALoadEvenAtTimeScaleZero) {
    Time::setTimeScale(0);
    AdSdk::loadRewardedVideo(kRewarded);
    EXPECT_EQ(lastOutcome(), AdOutcome::Served);
    // The placement needs 0.5 s, or 30 frames. This steps 27 of them, and the 0.05 s below adds
    // the last 3.
    seconds(0.45f);
    EXPECT_FALSE(AdSdk::isRewardedVideoReady(kRewarded));
    // The ignored request does not restart the wait either, or the video would not be ready 3
    // frames later.
    AdSdk::loadRewardedVideo(kRewarded);
    EXPECT_EQ(lastOutcome(), AdOutcome::Ignored) << "already loading";
    seconds(0.05f);
    EXPECT_TRUE(AdSdk::isRewardedVideoReady(kRewarded));
    AdSdk::loadRewardedVideo(kRewarded);
    EXPECT_EQ(lastOutcome(), AdOutcome::Ignored) << "already ready";

    AdSdk::loadRewardedVideo(kRewardedNever);
    EXPECT_EQ(lastOutcome(), AdOutcome::NoFill);
    // Far longer than the other placement's delay, to show that a load without fill never turns
    // ready later.
    seconds(5);
    EXPECT_FALSE(AdSdk::isRewardedVideoReady(kRewardedNever));
}

TEST_F(AdsRewardedTest, ShowWithoutAReadyVideoShowsNothing) {
    AdSdk::showRewardedVideo(kRewarded);
    EXPECT_EQ(lastOutcome(), AdOutcome::NotReady);
    EXPECT_EQ(AdSdk::fullScreenAd(), nullptr);
}

TEST_F(AdsRewardedTest, WatchedToTheEndFiresOnceInSubscriptionOrderBetweenFrames) {
    AdsProbe& early = probe("early");
    AdsProbe& late = probe("late");
    // Subscribed in the opposite order to their creation, so the expected calls can only follow
    // subscription order.
    AdSdk::subscribeRewardedVideoCompleted(late, "onReward");
    AdSdk::subscribeRewardedVideoCompleted(early, "onReward");
    Time::setTimeScale(0);

    AdSdk::setRewardedReady(kRewarded, true);
    AdSdk::showRewardedVideo(kRewarded);
    EXPECT_FALSE(AdSdk::isRewardedVideoReady(kRewarded)) << "showing uses the video up";
    ASSERT_NE(AdSdk::fullScreenAd(), nullptr);
    EXPECT_EQ(AdSdk::fullScreenAd()->kind, AdKind::Rewarded);
    // The video lasts 2 s: 90 frames leave half a second, and the 30 frames after the checks end
    // it without finishVideo being called.
    seconds(1.5f);
    EXPECT_NEAR(AdSdk::fullScreenAd()->secondsLeft(), 0.5f, 1e-3f);
    EXPECT_TRUE(calls().empty());
    seconds(0.5f);
    EXPECT_EQ(calls(), (Calls{"late", "early"}));
    EXPECT_EQ(AdSdk::fullScreenAd(), nullptr);
    // Another second of frames would expose a completion delivered twice.
    frames(60);
    EXPECT_EQ(calls().size(), 2u);
    // This counts completed videos, not handler calls: one completion reached two handlers.
    EXPECT_EQ(AdSdk::completionsDelivered(), 1u);
}

TEST_F(AdsRewardedTest, CompletionIsDeliveredOnTheNextFrameNotInsideTheRequest) {
    AdSdk::subscribeRewardedVideoCompleted(probe("p"), "onReward");
    AdSdk::setRewardedReady(kRewarded, true);
    AdSdk::showRewardedVideo(kRewarded);
    AdSdk::finishVideo();
    EXPECT_TRUE(calls().empty());
    frames(1);
    EXPECT_EQ(calls(), (Calls{"p"}));
}

TEST_F(AdsRewardedTest, ClosingEarlyGivesNoCompletion) {
    AdSdk::subscribeRewardedVideoCompleted(probe("p"), "onReward");
    // The two ways of leaving a video share one signature, so the same steps run for both. Each
    // pass sets the video ready again because showing it used it up.
    for (auto close : {&AdSdk::abandonVideo, &AdSdk::closeFullScreenAd}) {
        AdSdk::setRewardedReady(kRewarded, true);
        AdSdk::showRewardedVideo(kRewarded);
        seconds(1);
        close();
        EXPECT_EQ(AdSdk::fullScreenAd(), nullptr);
        // Together with the second already watched this passes the full 2 s, so a timer still
        // running after the close would have produced a completion.
        seconds(3);
        AdSdk::finishVideo();  // nothing on show to finish
        frames(1);
    }
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(AdSdk::completionsDelivered(), 0u);
    EXPECT_FALSE(AdSdk::isRewardedVideoReady(kRewarded));
}

// The subscription outlives its scene in the SDK's list, but never acts for a dead component.
TEST_F(AdsRewardedTest, HandlerOfADestroyedComponentIsNeverCalled) {
    AdsProbe& gone = probe("gone");
    AdsProbe& kept = probe("kept");
    AdSdk::subscribeRewardedVideoCompleted(gone, "onReward");
    AdSdk::subscribeRewardedVideoCompleted(kept, "onReward");
    destroy(&gone.gameObject());
    frames(1);
    // The dead component's entry is gone after one frame, before any completion has tried to call
    // it.
    EXPECT_EQ(AdSdk::rewardedVideoCompletedSubscribers(), 1u);
    watchOne();
    EXPECT_EQ(calls(), (Calls{"kept"}));

    World::get().reset();  // the scene is left: no handler survives it
    // The call list is static and survives the world reset, so the earlier "kept" must be cleared
    // before checking for silence.
    AdsProbe::calls().clear();
    watchOne();
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(AdSdk::rewardedVideoCompletedSubscribers(), 0u);
}

TEST_F(AdsRewardedTest, APairIsSubscribedOnceAndUnsubscribedByComponentAndMethod) {
    AdsProbe& p = probe("p");
    AdSdk::subscribeRewardedVideoCompleted(p, "onReward");
    AdSdk::subscribeRewardedVideoCompleted(p, "onReward");
    AdSdk::subscribeRewardedVideoCompleted(p, "onRewardOnce");
    // Three subscriptions leave two entries: the repeated pair is dropped, while a second method
    // on the same component counts as its own pair.
    EXPECT_EQ(AdSdk::rewardedVideoCompletedSubscribers(), 2u);
    watchOne();
    EXPECT_EQ(calls(), (Calls{"p", "p once"}));

    AdSdk::unsubscribeRewardedVideoCompleted(p, "onReward");
    // Only onReward is removed by hand. The other pair went during the first video, so the second
    // video finds an empty list.
    AdsProbe::calls().clear();
    watchOne();
    EXPECT_TRUE(calls().empty()) << "onRewardOnce removed itself, onReward was removed";
}

TEST_F(AdsRewardedTest, MethodThatCannotBeCalledIsRefusedWithOneLogLine) {
    AdsProbe& p = probe("p");
    AdSdk::subscribeRewardedVideoCompleted(p, "noSuchMethod");
    // This method exists, but a completion has no argument to pass, so it is refused with the same
    // message as a missing one.
    AdSdk::subscribeRewardedVideoCompleted(p, "withArgument");
    EXPECT_EQ(Log::countContaining("AdsProbe has no method 'noSuchMethod'"), 1u);
    EXPECT_EQ(Log::countContaining("AdsProbe has no method 'withArgument'"), 1u);
    EXPECT_EQ(AdSdk::rewardedVideoCompletedSubscribers(), 0u);
}

TEST_F(AdsRewardedTest, ChangesDuringDeliveryTakeEffectAtOnceForRemovalsAndNextTimeForAdditions) {
    AdsProbe& first = probe("first");
    AdsProbe& removed = probe("removed");
    AdsProbe& added = probe("added");
    // The first handler edits the list while it is being walked: "removed" comes after it and is
    // skipped in this same delivery, while "added" waits for the next.
    first.during = [&] {
        AdSdk::unsubscribeRewardedVideoCompleted(removed, "onReward");
        AdSdk::subscribeRewardedVideoCompleted(added, "onReward");
        first.during = nullptr;
    };
    AdSdk::subscribeRewardedVideoCompleted(first, "onReward");
    AdSdk::subscribeRewardedVideoCompleted(removed, "onReward");
    watchOne();
    EXPECT_EQ(calls(), (Calls{"first"}));
    watchOne();
    // The calls are not cleared between videos, so the list holds "first" from the first video,
    // then "first" and "added" from the second.
    EXPECT_EQ(calls(), (Calls{"first", "first", "added"}));
}

}  // namespace
}  // namespace mud::test
