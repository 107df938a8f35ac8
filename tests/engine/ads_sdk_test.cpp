/*
 * Drives the static AdSdk with banner, interstitial, rewarded and native requests and checks two
 * things after them: the outcome logged for the request and what is on show. AdSdk state is shared
 * by all the calls of a test, so earlier requests decide later outcomes, such as Busy while an ad
 * is up. Apart from the first test, which leaves the SDK uninitialised on purpose, the tests call
 * initialize() before they ask for anything. Time passes only through frames() and seconds(), and
 * clicks come in as raw pointer events.
 */
#include "ads_fixture.h"
#include "engine/ads/ad_layout.h"
#include "engine/ads/native_ad_view.h"
#include "engine/ui/widgets.h"

namespace mud::test {
namespace {

using AdsSdkTest = AdsTest;

TEST_F(AdsSdkTest, RequestsBeforeInitialisationAreDroppedSilently) {
    GameObject* host = World::get().createObject("host");
    host->addComponent<NativeAdView>();
    AdSdk::setRewardedReady(kRewarded, true);  // even a ready video does not show
    const BannerHandle h = AdSdk::createBanner();

    AdSdk::showBanner(kBanner, h);
    AdSdk::hideBanner(h);
    AdSdk::showInterstitial(kAlways);
    AdSdk::loadRewardedVideo(kRewarded);
    AdSdk::showRewardedVideo(kRewarded);
    AdSdk::showNativeAd(kNative, *host);
    // Two seconds' worth of frames at 60 a second, so that a show put off to a later frame would
    // also be caught by the checks below.
    frames(120);

    // Just the six show, hide and load calls are logged; initialize() is not called here, and
    // setRewardedReady() and createBanner() add no entry.
    ASSERT_EQ(AdSdk::requests().size(), 6u);
    for (const AdRequest& r : AdSdk::requests()) {
        EXPECT_EQ(r.outcome, AdOutcome::NotInitialised) << adOpName(r.op);
    }
    // Readiness reads as false before initialisation, although it was set to true above.
    EXPECT_FALSE(AdSdk::isRewardedVideoReady(kRewarded));
    EXPECT_TRUE(AdSdk::banners().empty());
    EXPECT_EQ(AdSdk::fullScreenAd(), nullptr);
    EXPECT_FALSE(host->getComponent<NativeAdView>()->hasAd());
    EXPECT_EQ(Log::count(), 0u);
}

TEST_F(AdsSdkTest, FirstInitialisationOfTheProcessWins) {
    AdSdk::initialize(false);
    AdSdk::initialize(true);
    EXPECT_TRUE(AdSdk::initialized());
    EXPECT_FALSE(AdSdk::consent());
    // The refused second call is logged as well, as Ignored, and the consent value of the first
    // call stays in force.
    ASSERT_EQ(AdSdk::requests().size(), 2u);
    EXPECT_EQ(AdSdk::requests()[0].outcome, AdOutcome::Served);
    EXPECT_EQ(AdSdk::requests()[1].outcome, AdOutcome::Ignored);
}

TEST_F(AdsSdkTest, FillRulesAndUnknownPlacements) {
    AdSdk::initialize(true);
    struct Case {
        int placement;
        // Outcomes of four requests in a row, since a fill rule may depend on how many came
        // before: kEvery2 refuses the first and third and fills the second and fourth.
        AdOutcome expected[4];
    };
    const Case cases[] = {
        {kAlways, {AdOutcome::Served, AdOutcome::Served, AdOutcome::Served, AdOutcome::Served}},
        {kEvery2, {AdOutcome::NoFill, AdOutcome::Served, AdOutcome::NoFill, AdOutcome::Served}},
        {kNever, {AdOutcome::NoFill, AdOutcome::NoFill, AdOutcome::NoFill, AdOutcome::NoFill}},
        {kBanner,
         {AdOutcome::NotConfigured, AdOutcome::NotConfigured, AdOutcome::NotConfigured,
          AdOutcome::NotConfigured}},  // not an interstitial placement
        {42,
         {AdOutcome::NotConfigured, AdOutcome::NotConfigured, AdOutcome::NotConfigured,
          AdOutcome::NotConfigured}},
    };
    for (const Case& c : cases) {
        for (AdOutcome expected : c.expected) {
            AdSdk::showInterstitial(c.placement);
            EXPECT_EQ(lastOutcome(), expected) << "placement " << c.placement;
            // A served ad left open would turn the next request into Busy and hide the fill rule.
            // The call is also made after a refusal, when there is nothing to close.
            AdSdk::closeFullScreenAd();
        }
    }
}

TEST_F(AdsSdkTest, RequestLogRecordsOperationPlacementHandleAndFrame) {
    AdSdk::initialize(true);
    // Frames pass first, so that the frame check below can tell a recorded frame number from a
    // field left at zero.
    frames(3);
    const BannerHandle h = AdSdk::createBanner();
    AdSdk::showBanner(kBanner, h);
    const AdRequest& r = AdSdk::requests().back();
    EXPECT_EQ(r.op, AdOp::ShowBanner);
    EXPECT_EQ(r.placement, kBanner);
    EXPECT_EQ(r.handle, h.id);
    EXPECT_EQ(r.frame, Time::frameCount());
    EXPECT_EQ(r.outcome, AdOutcome::Served);
    EXPECT_EQ(AdSdk::countRequests(AdOp::ShowBanner), 1u);
    // The optional second argument narrows the count to one placement, so the same banner request
    // does not count for kAlways.
    EXPECT_EQ(AdSdk::countRequests(AdOp::ShowBanner, kAlways), 0u);
}

// A placement shows one banner: a new request replaces it, so the newest handle is the one
// that can take it down and an older handle cannot strand a banner on screen.
TEST_F(AdsSdkTest, NewBannerReplacesTheOneOnShowAndHidesByItsOwnHandle) {
    AdSdk::initialize(true);
    const BannerHandle first = AdSdk::createBanner();
    const BannerHandle second = AdSdk::createBanner();
    AdSdk::showBanner(kBanner, first);
    AdSdk::showBanner(kBanner, second);
    ASSERT_EQ(AdSdk::banners().size(), 1u);
    EXPECT_EQ(AdSdk::banners()[0].handle.id, second.id);
    EXPECT_EQ(AdSdk::banners()[0].creative.title, "B") << "creatives are shown in turn";

    // The first handle lost its place to the second, so hiding it is logged as Ignored and leaves
    // the newer banner alone.
    AdSdk::hideBanner(first);
    EXPECT_EQ(lastOutcome(), AdOutcome::Ignored);
    EXPECT_EQ(AdSdk::banners().size(), 1u);
    Time::setTimeScale(0);
    frames(600);  // the banner stays up through pauses and frames until hidden
    EXPECT_EQ(AdSdk::banners().size(), 1u);
    AdSdk::hideBanner(second);
    EXPECT_EQ(lastOutcome(), AdOutcome::Served);
    EXPECT_TRUE(AdSdk::banners().empty());
    // Hiding the same handle twice does no harm: the second call finds nothing on show.
    AdSdk::hideBanner(second);
    EXPECT_EQ(lastOutcome(), AdOutcome::Ignored);
}

// Shown at time scale 0 (a paused game), the interstitial still closes by itself: it never
// blocks the game, with or without a window.
TEST_F(AdsSdkTest, InterstitialClosesItselfAfterItsDurationInRealFrames) {
    AdSdk::initialize(true);
    Time::setTimeScale(0);
    AdSdk::showInterstitial(kAlways);
    // This pointer is used only until time moves on; the later checks ask for the ad again,
    // because it may have closed by then.
    const AdSdk::FullScreenAd* ad = AdSdk::fullScreenAd();
    ASSERT_NE(ad, nullptr);
    EXPECT_EQ(ad->kind, AdKind::Interstitial);
    EXPECT_EQ(ad->creative.title, "A");
    EXPECT_FALSE(ad->closeVisible());
    EXPECT_TRUE(AdSdk::takesPointer());
    seconds(1);
    ASSERT_NE(AdSdk::fullScreenAd(), nullptr);
    EXPECT_TRUE(AdSdk::fullScreenAd()->closeVisible());
    // Brings the total to 2.9 s with the ad still up; the last 0.1 s makes 3.0 s, where it must be
    // gone. The close button is already visible after the first second.
    seconds(1.9f);
    ASSERT_NE(AdSdk::fullScreenAd(), nullptr);
    seconds(0.1f);
    EXPECT_EQ(AdSdk::fullScreenAd(), nullptr);
    EXPECT_FALSE(AdSdk::takesPointer());
}

TEST_F(AdsSdkTest, OneFullScreenAdAtATime) {
    AdSdk::initialize(true);
    // The video is made ready so that the refusal below can only come from the interstitial on
    // show, not from a missing video.
    AdSdk::setRewardedReady(kRewarded, true);
    AdSdk::showInterstitial(kAlways);
    AdSdk::showInterstitial(kAlways);
    EXPECT_EQ(lastOutcome(), AdOutcome::Busy);
    AdSdk::showRewardedVideo(kRewarded);
    EXPECT_EQ(lastOutcome(), AdOutcome::Busy);
    EXPECT_TRUE(AdSdk::isRewardedVideoReady(kRewarded)) << "a refused show keeps the video";
    EXPECT_EQ(AdSdk::fullScreenAd()->kind, AdKind::Interstitial);
}

// The ad owns the pointer while it shows: a screen-wide game button under it never hears a
// click, not even the one that closes the ad; once it is gone the button works again.
TEST_F(AdsSdkTest, FullScreenAdTakesThePointerAndClosesOnItsVisibleCloseButton) {
    AdSdk::initialize(true);
    AdsProbe& target = probe("button");
    GameObject* canvas = World::get().createObject("Canvas");
    canvas->addComponent<Canvas>();
    GameObject* under = World::get().createObject("Under", canvas);
    auto& rect = under->addComponent<RectTransform>();
    // Anchors at opposite corners with no extra size stretch the button over the whole canvas, so
    // it also lies under the ad's close button.
    rect.anchorMin = {0, 0};
    rect.anchorMax = {1, 1};
    rect.sizeDelta = {0, 0};
    under->addComponent<Image>();
    under->addComponent<Button>().onClick.push_back(
        Binding{Ref<GameObject>(&target.gameObject()), "AdsProbe", "onReward", {}});

    const Vec2 screen{static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
    // Taken from the ad layout code itself, so the test clicks the right spot whatever the screen
    // size.
    const Rect close = adlayout::closeButtonRect(screen);
    const Vec2 onClose{close.x + close.w / 2, close.y + close.h / 2};
    // Each event gets a frame of its own, so the press is handled before the release arrives.
    // Phase 0 is the press and phase 1 the release.
    auto press = [](Vec2 at) {
        Input::pointerEvent(at, 0);
        frames(1);
    };
    auto release = [](Vec2 at) {
        Input::pointerEvent(at, 1);
        frames(1);
    };

    press(onClose);  // held on the game button when the ad comes up
    AdSdk::showInterstitial(kAlways);
    release(onClose);  // the close button is not up yet
    ASSERT_NE(AdSdk::fullScreenAd(), nullptr);
    seconds(1);
    press({screen.x / 2, screen.y / 2});
    release({screen.x / 2, screen.y / 2});  // the ad's body is not its close button
    ASSERT_NE(AdSdk::fullScreenAd(), nullptr);
    EXPECT_TRUE(UISystem::get().pointerOverUI()) << "gameplay leaves the pointer alone";
    press(onClose);
    release(onClose);
    EXPECT_EQ(AdSdk::fullScreenAd(), nullptr);
    // Three releases have happened by now: one with the close button still hidden, one on the ad's
    // body and one that closed the ad. The game button heard none of them.
    EXPECT_TRUE(AdsProbe::calls().empty());

    // The same spot as before, now with no ad above it: one press and release give exactly one
    // call.
    press(onClose);
    release(onClose);
    EXPECT_EQ(AdsProbe::calls().size(), 1u);
}

TEST_F(AdsSdkTest, NativeAdFillsOnlyAnEnabledViewAndGoesWhenTheViewIsDisabled) {
    AdSdk::initialize(true);
    GameObject* bare = World::get().createObject("bare");
    GameObject* host = World::get().createObject("host");
    auto& view = host->addComponent<NativeAdView>();
    view.setEnabled(false);  // scenes load it disabled

    // An object without a NativeAdView and one whose view is disabled are refused alike, with
    // NoView.
    AdSdk::showNativeAd(kNative, *bare);
    EXPECT_EQ(lastOutcome(), AdOutcome::NoView);
    AdSdk::showNativeAd(kNative, *host);
    EXPECT_EQ(lastOutcome(), AdOutcome::NoView);
    EXPECT_FALSE(view.hasAd());

    view.setEnabled(true);
    AdSdk::showNativeAd(kNative, *host);
    EXPECT_EQ(lastOutcome(), AdOutcome::Served);
    ASSERT_TRUE(view.hasAd());
    EXPECT_EQ(view.creative()->title, "B");
    EXPECT_EQ(view.placement(), kNative);
    // A placement set up for another kind of ad counts as unknown here, even though the view is
    // enabled.
    AdSdk::showNativeAd(kBanner, *host);
    EXPECT_EQ(lastOutcome(), AdOutcome::NotConfigured);

    // Disabling the view is enough to drop its ad; no hide request is made.
    view.setEnabled(false);
    EXPECT_FALSE(view.hasAd());
}

}  // namespace
}  // namespace mud::test
