#pragma once

#include "engine/ads/ad_sdk.h"

namespace mud::game {

// The game's ad moments, each mapped onto one fixed placement of the ad SDK. No instances,
// no counters: every show call makes exactly one SDK request and returns at once; how often
// an ad really shows is the placement's configuration.
class VaroAdHandler {
public:
    VaroAdHandler() = delete;

    // The whole placement map. The native ad is requested by its callers directly
    // (AdSdk::showNativeAd), after enabling the NativeAdView of its host.
    static constexpr int kBannerPlacement = 0;
    static constexpr int kPlayButtonInterstitialPlacement = 1;
    static constexpr int kSuccessInterstitialPlacement = 2;
    static constexpr int kFailureInterstitialPlacement = 3;
    static constexpr int kPauseRestartInterstitialPlacement = 4;
    static constexpr int kPauseMenuInterstitialPlacement = 5;
    static constexpr int kExitInterstitialPlacement = 6;
    static constexpr int kRewardedVideoPlacement = 7;
    static constexpr int kNativeAdPlacement = 8;

    // The handle of the latest banner request: empty at process start, replaced by every
    // showBanner, never cleared.
    static inline BannerHandle cab;

    static void initializeSDK(bool consent);
    static void showBanner();
    static void hideBanner();  // nothing at all while cab is empty

    static void showPlayButtonInterstitial();
    static void showSuccessInterstitial();
    static void showFailureInterstitial();
    static void showPauseRestartInterstitial();
    static void showPauseMenuInterstitial();
    static void showExitInterstitial();

    static void preloadRewardedVideo();  // loads only when none is ready
    static void showRewardedVideo();     // shows the ready one, or loads one
    static bool isRewardedAvailable();
};

}  // namespace mud::game
