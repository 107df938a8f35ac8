/*
 * Forwards each ad moment of the game to AdSdk with its fixed placement number. Only the banner
 * leaves state here: showBanner stores the handle that hideBanner passes back later. A rewarded
 * video takes two steps, a load and then a show once it is ready, and the SDK's ready check
 * decides which of them a call makes.
 */
#include "game/ads/varo_ad_handler.h"

namespace mud::game {

void VaroAdHandler::initializeSDK(bool consent) {
    AdSdk::initialize(consent);
}

void VaroAdHandler::showBanner() {
    cab = AdSdk::createBanner();
    AdSdk::showBanner(kBannerPlacement, cab);
}

void VaroAdHandler::hideBanner() {
    // The handle stays in cab after hiding, so a second hide sends the same request again.
    if (cab.empty()) return;
    AdSdk::hideBanner(cab);
}

void VaroAdHandler::showPlayButtonInterstitial() {
    AdSdk::showInterstitial(kPlayButtonInterstitialPlacement);
}
void VaroAdHandler::showSuccessInterstitial() {
    AdSdk::showInterstitial(kSuccessInterstitialPlacement);
}
void VaroAdHandler::showFailureInterstitial() {
    AdSdk::showInterstitial(kFailureInterstitialPlacement);
}
void VaroAdHandler::showPauseRestartInterstitial() {
    AdSdk::showInterstitial(kPauseRestartInterstitialPlacement);
}
void VaroAdHandler::showPauseMenuInterstitial() {
    AdSdk::showInterstitial(kPauseMenuInterstitialPlacement);
}
void VaroAdHandler::showExitInterstitial() {
    AdSdk::showInterstitial(kExitInterstitialPlacement);
}

void VaroAdHandler::preloadRewardedVideo() {
    if (!AdSdk::isRewardedVideoReady(kRewardedVideoPlacement)) {
        AdSdk::loadRewardedVideo(kRewardedVideoPlacement);
    }
}

void VaroAdHandler::showRewardedVideo() {
    if (AdSdk::isRewardedVideoReady(kRewardedVideoPlacement)) {
        AdSdk::showRewardedVideo(kRewardedVideoPlacement);
    } else {
        // This call shows nothing itself; a video appears only if the method is called again once
        // one is ready.
        AdSdk::loadRewardedVideo(kRewardedVideoPlacement);
    }
}

bool VaroAdHandler::isRewardedAvailable() {
    return AdSdk::isRewardedVideoReady(kRewardedVideoPlacement);
}

}  // namespace mud::game
