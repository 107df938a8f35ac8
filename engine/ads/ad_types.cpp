/*
 * Turns the ad SDK's kinds, operations and outcomes into short fixed text. The three functions
 * share no state and do not depend on one another. Each returns a view of a string literal, so the
 * result stays valid for the whole run and nobody has to free it.
 */
#include "engine/ads/ad_types.h"

namespace mud {

std::string_view adKindName(AdKind k) {
    switch (k) {
        case AdKind::Banner:
            return "banner";
        case AdKind::Interstitial:
            return "interstitial";
        case AdKind::Rewarded:
            return "rewarded";
        case AdKind::Native:
            return "native";
    }
    // The switch names each enumerator and has no default, so "?" is reached only by a value cast
    // from outside the enum.
    return "?";
}

std::string_view adOpName(AdOp op) {
    switch (op) {
        case AdOp::Initialize:
            return "initialize";
        case AdOp::ShowBanner:
            return "showBanner";
        case AdOp::HideBanner:
            return "hideBanner";
        case AdOp::ShowInterstitial:
            return "showInterstitial";
        case AdOp::LoadRewardedVideo:
            return "loadRewardedVideo";
        case AdOp::ShowRewardedVideo:
            return "showRewardedVideo";
        case AdOp::ShowNativeAd:
            return "showNativeAd";
    }
    return "?";
}

std::string_view adOutcomeName(AdOutcome o) {
    switch (o) {
        case AdOutcome::Served:
            return "served";
        case AdOutcome::Ignored:
            return "ignored";
        case AdOutcome::NotInitialised:
            return "not initialised";
        case AdOutcome::NotConfigured:
            return "not configured";
        case AdOutcome::NoFill:
            return "no fill";
        case AdOutcome::Busy:
            return "busy";
        case AdOutcome::NotReady:
            return "not ready";
        case AdOutcome::NoView:
            return "no native-ad view";
    }
    return "?";
}

}  // namespace mud
