#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/math/vec.h"

// The plain values the ad SDK speaks: placements as configured in content/ads.json, the
// house creatives they show, banner handles and the request log.
namespace mud {

enum class AdKind { Banner, Interstitial, Rewarded, Native };

enum class BannerSize { Standard, Large, Adaptive };  // 320x50, 320x100, screen width x 50
enum class BannerPosition { Top, Bottom };

// One banner: its id, size, position and kind. A default-made handle (id 0) is empty.
struct BannerHandle {
    int id = 0;
    BannerSize size = BannerSize::Standard;
    BannerPosition position = BannerPosition::Bottom;
    std::string kind = "standard";  // the configured banner kind's name

    bool empty() const { return id == 0; }
};

// A house ad: what a filled placement shows.
struct AdCreative {
    std::string title;
    std::string body;
    std::string action;  // the call-to-action text on its button
    Color background{0.10f, 0.12f, 0.16f, 1};
    Color text{1, 1, 1, 1};
    Color accent{0.95f, 0.62f, 0.15f, 1};
};

// Which requests a placement fills: every one, none, or the n-th, 2n-th, ... it receives.
struct AdFill {
    enum class Mode { Always, Never, EveryNth };
    Mode mode = Mode::Always;
    int n = 1;
};

struct AdPlacement {
    AdKind kind = AdKind::Banner;
    std::string adUnit;  // the ad-unit identifier: a setting, only reported
    AdFill fill;
    std::vector<AdCreative> creatives;  // shown in turn, one per filled request
    float closeDelaySeconds = 0;        // full-screen: the close button appears after this
    float durationSeconds = 0;          // interstitial: closes itself after; rewarded: video length
    float readySeconds = 0;             // rewarded: ready this long after a load
};

struct AdConfig {
    std::string appId;
    BannerSize bannerSize = BannerSize::Standard;
    BannerPosition bannerPosition = BannerPosition::Bottom;
    std::string bannerKind = "standard";
    std::vector<AdPlacement> placements;  // index = placement number
};

enum class AdOp {
    Initialize,
    ShowBanner,
    HideBanner,
    ShowInterstitial,
    LoadRewardedVideo,
    ShowRewardedVideo,
    ShowNativeAd,
};

// What became of a request. Every outcome but Served is a silent drop for the caller.
enum class AdOutcome {
    Served,          // shown, hidden, loading, or (Initialize) in force
    Ignored,         // nothing to do: a later initialise, an unknown banner, already loading
    NotInitialised,  // before the first initialise
    NotConfigured,   // no placement of that index and kind
    NoFill,          // the placement's fill rule said no
    Busy,            // a full-screen ad is already on show
    NotReady,        // rewarded show with no video ready
    NoView,          // native ad into an object without an enabled NativeAdView
};

// One entry of the request log.
struct AdRequest {
    AdOp op;
    int placement = -1;  // -1 for Initialize and HideBanner
    int handle = 0;      // banner handle id, 0 when none
    long frame = 0;      // Time::frameCount() when it was made
    AdOutcome outcome = AdOutcome::Served;
};

std::string_view adKindName(AdKind k);
std::string_view adOpName(AdOp op);
std::string_view adOutcomeName(AdOutcome o);

}  // namespace mud
