#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/ads/ad_types.h"

namespace mud {

class Component;
class GameObject;

// The local ad-mediation SDK. Placements 0 to 8 and everything about them (kind, fill rule,
// house creatives, timings, ad-unit identifiers) come from content/ads.json; a bad file is
// reported in one log line and leaves every placement unfilled.
//
// Every request returns at once and reports nothing back: one the SDK cannot serve (before
// initialisation, an unknown placement, no fill, a full-screen ad already on show) is dropped
// and only shows up in the request log. Timers run on real frame time, so ads shown while the
// game is paused (time scale 0) still count down.
//
// On screen: one banner per placement (a new request at a placement replaces the banner it
// shows, so a superseded handle can never be left stranded on screen); one full-screen ad at a
// time, which owns the pointer while it shows; native ads drawn inside their host object.
// An interstitial closes on its close button (shown after closeDelaySeconds) or by itself
// after durationSeconds, in windowed and headless runs alike, so it never blocks the game.
// A rewarded video counts down durationSeconds and then fires the completion event; closed
// early, it fires nothing.
class AdSdk {
public:
    AdSdk() = delete;

    // The first call of a process loads content/ads.json (unless configure() ran) and takes
    // `consent` (personalised ads); every later call is ignored.
    static void initialize(bool consent);
    static bool initialized();
    static bool consent();

    // A new handle of the configured default banner kind, size and position.
    static BannerHandle createBanner();
    static void showBanner(int placement, const BannerHandle& handle);
    static void hideBanner(const BannerHandle& handle);

    static void showInterstitial(int placement);

    // A query, not a request: never loads and is not logged.
    static bool isRewardedVideoReady(int placement);
    static void loadRewardedVideo(int placement);
    static void showRewardedVideo(int placement);

    // The process-wide rewarded-video-completed event. A subscription is a component and one
    // of its described methods without arguments; it fires between frames on the main thread,
    // in subscription order, once per video watched to the end. A pair is subscribed at most
    // once; a destroyed component is never called and its subscription lapses; one removed
    // while the event is being delivered is not called for it.
    static void subscribeRewardedVideoCompleted(Component& component, std::string_view method);
    static void unsubscribeRewardedVideoCompleted(Component& component, std::string_view method);
    static size_t rewardedVideoCompletedSubscribers();  // live ones

    // Shows a native ad inside `host`, which must carry an enabled NativeAdView.
    static void showNativeAd(int placement, GameObject& host);

    // Configuration. Both replace the current one; on a fault they log one line naming the
    // file and the entry, keep no placements and return false.
    static bool configure(const std::string& path);
    static bool configureFromText(std::string_view json, std::string_view source = "ads.json");
    static const AdConfig& config();

    // What is on screen now.
    struct FullScreenAd {
        AdKind kind = AdKind::Interstitial;  // Interstitial or Rewarded
        int placement = -1;
        AdCreative creative;
        float elapsedSeconds = 0;
        float durationSeconds = 0;
        float closeDelaySeconds = 0;
        bool closeVisible() const;
        float secondsLeft() const;
    };
    struct ShownBanner {
        int placement = -1;
        BannerHandle handle;
        AdCreative creative;
    };
    static const FullScreenAd* fullScreenAd();  // nullptr when none
    static std::vector<ShownBanner> banners();  // in the order they were shown
    // A full-screen ad is on show: it takes the pointer from the game and its UI.
    static bool takesPointer() { return fullScreenAd() != nullptr; }

    // The request log, oldest first.
    static const std::vector<AdRequest>& requests();
    static size_t countRequests(AdOp op, int placement = -1);  // -1: any placement
    static size_t completionsDelivered();

    // Test and automation controls.
    static void setRewardedReady(int placement, bool ready);
    // The rewarded video on show runs to its end: the event fires between the next frames.
    static void finishVideo();
    // The rewarded video on show is closed early: no completion.
    static void abandonVideo();
    // Closes whatever full-screen ad is on show, as its close button would.
    static void closeFullScreenAd();
    // Back to process start: no configuration, not initialised, nothing on show or
    // subscribed, an empty log.
    static void reset();
};

// Registers NativeAdView and hooks the SDK and its views into the frame loop (idempotent;
// engine/ads/register_ads.cpp).
void registerAdTypes();
// The SDK's timers, taps and completions at the start of every frame.
void installAdFrameHook();

}  // namespace mud
