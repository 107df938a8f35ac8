/*
 * Calls the ad handler's static functions and checks what reached the ad SDK: its request list,
 * banners, full-screen ad and delivered completions. Handler and SDK both keep static state, so
 * each test starts from a reset followed by an initialization with consent given. That
 * initialization is itself recorded as a request, so tests for "no request" compare the count
 * before and after instead of expecting zero.
 */
#include <gtest/gtest.h>

#include "engine/ads/ad_sdk.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "game/ads/varo_ad_handler.h"

namespace mud::game {
namespace {

using H = VaroAdHandler;

// Against the shipped content/ads.json: the facade's placement map is the game's own.
class VaroAdHandlerTest : public testing::Test {
protected:
    void SetUp() override {
        World::get().reset();
        Time::reset();
        AdSdk::reset();
        H::cab = {};
        SceneManager::setContentDir(MUD_CONTENT_DIR);
        // Cleared just before initialization, so the check below covers only what initializing
        // logs. The message's lines()[0] is evaluated only when that check fails, and then there
        // is at least one line to read.
        Log::clear();
        H::initializeSDK(true);
        ASSERT_EQ(Log::count(), 0u) << Log::lines()[0].text;
    }
    // Clears the static state again, so that nothing carries over into other tests in the same
    // process.
    void TearDown() override {
        AdSdk::reset();
        H::cab = {};
    }
    static size_t requestCount() { return AdSdk::requests().size(); }
    // back() needs a non-empty list. The initialization request from SetUp provides that, but a
    // test that resets the SDK must make a request before calling this.
    static const AdRequest& last() { return AdSdk::requests().back(); }
};

TEST_F(VaroAdHandlerTest, HideBannerBeforeAnyShowDoesNothing) {
    const size_t before = requestCount();
    H::hideBanner();
    EXPECT_EQ(requestCount(), before);
    EXPECT_TRUE(H::cab.empty());
    EXPECT_EQ(Log::count(), 0u);
}

TEST_F(VaroAdHandlerTest, TwoShowsThenOneHideActOnTheSecondBanner) {
    H::showBanner();
    // Taken as a copy, because the next show overwrites the handler's single handle.
    const BannerHandle first = H::cab;
    H::showBanner();
    const BannerHandle second = H::cab;
    EXPECT_FALSE(first.empty());
    EXPECT_NE(first.id, second.id);
    EXPECT_EQ(AdSdk::countRequests(AdOp::ShowBanner, H::kBannerPlacement), 2u);

    H::hideBanner();
    EXPECT_EQ(last().op, AdOp::HideBanner);
    EXPECT_EQ(last().handle, second.id);
    EXPECT_EQ(last().outcome, AdOutcome::Served);
    // Two shows and one hide leave no banner, so the first one must not linger once the second is
    // shown.
    EXPECT_TRUE(AdSdk::banners().empty());
    EXPECT_EQ(H::cab.id, second.id) << "hiding keeps the handle";
}

TEST_F(VaroAdHandlerTest, EveryInterstitialCallMakesOneRequestAtItsPlacement) {
    struct Case {
        // A plain function pointer is enough, since the handler's functions are static.
        void (*show)();
        int placement;
    };
    const Case cases[] = {
        {&H::showPlayButtonInterstitial, 1}, {&H::showSuccessInterstitial, 2},
        {&H::showFailureInterstitial, 3},    {&H::showPauseRestartInterstitial, 4},
        {&H::showPauseMenuInterstitial, 5},  {&H::showExitInterstitial, 6},
    };
    for (const Case& c : cases) {
        c.show();
        // Each ad is closed before the next show, so no call is made with another ad still up.
        AdSdk::closeFullScreenAd();
        c.show();
        AdSdk::closeFullScreenAd();
        EXPECT_EQ(AdSdk::countRequests(AdOp::ShowInterstitial, c.placement), 2u) << c.placement;
    }
    // Six calls made twice each give 12; together with 2 per placement, this rules out stray
    // requests at any other placement.
    EXPECT_EQ(AdSdk::countRequests(AdOp::ShowInterstitial), 12u);
}

TEST_F(VaroAdHandlerTest, PreloadLoadsOnlyWhenNoVideoIsReady) {
    H::preloadRewardedVideo();
    EXPECT_EQ(AdSdk::countRequests(AdOp::LoadRewardedVideo, H::kRewardedVideoPlacement), 1u);

    // Readiness is set directly, without waiting for the load requested above to arrive.
    AdSdk::setRewardedReady(H::kRewardedVideoPlacement, true);
    const size_t before = requestCount();
    H::preloadRewardedVideo();
    EXPECT_EQ(requestCount(), before);
}

TEST_F(VaroAdHandlerTest, ShowWhenNotReadyLoadsAndNothingCompletes) {
    H::showRewardedVideo();
    EXPECT_EQ(AdSdk::countRequests(AdOp::LoadRewardedVideo, H::kRewardedVideoPlacement), 1u);
    EXPECT_EQ(AdSdk::countRequests(AdOp::ShowRewardedVideo), 0u);
    EXPECT_EQ(AdSdk::fullScreenAd(), nullptr);
    // Runs 1800 frames of 1/60 s, or 30 s, which gives the load time to arrive while showing that
    // it neither plays a video nor delivers a completion.
    for (int i = 0; i < 60 * 30; ++i) World::get().frame(1 / 60.f);
    EXPECT_EQ(AdSdk::completionsDelivered(), 0u);
    EXPECT_TRUE(H::isRewardedAvailable()) << "the load it made has come in";
}

TEST_F(VaroAdHandlerTest, ShowWhenReadyShowsTheVideo) {
    AdSdk::setRewardedReady(H::kRewardedVideoPlacement, true);
    H::showRewardedVideo();
    EXPECT_EQ(last().op, AdOp::ShowRewardedVideo);
    EXPECT_EQ(last().placement, H::kRewardedVideoPlacement);
    ASSERT_NE(AdSdk::fullScreenAd(), nullptr);
    // A ready video is shown without asking for another load.
    EXPECT_EQ(AdSdk::countRequests(AdOp::LoadRewardedVideo), 0u);
}

TEST_F(VaroAdHandlerTest, IsRewardedAvailableMakesNoRequest) {
    const size_t before = requestCount();
    EXPECT_FALSE(H::isRewardedAvailable());
    AdSdk::setRewardedReady(H::kRewardedVideoPlacement, true);
    EXPECT_TRUE(H::isRewardedAvailable());
    EXPECT_EQ(requestCount(), before);
}

TEST_F(VaroAdHandlerTest, FirstConsentOfTheProcessStaysInForce) {
    // SetUp has already given consent, so without this reset the refusal below would not be the
    // first answer.
    AdSdk::reset();
    H::initializeSDK(false);
    H::initializeSDK(true);
    EXPECT_FALSE(AdSdk::consent());
    // The second call is still recorded as a request; it just does not change the consent.
    EXPECT_EQ(AdSdk::countRequests(AdOp::Initialize), 2u);
}

}  // namespace
}  // namespace mud::game
