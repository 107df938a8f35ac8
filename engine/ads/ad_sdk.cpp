/*
 * Simulates an ad SDK in process: it answers requests from configured placements, times
 * full-screen ads and rewarded loads, and logs requests with their outcomes. Its functions share
 * one SdkState. A request passes placementFor, then the checks of its own kind, then the fill
 * rule; a rewarded video meets that rule when loaded and takes its creative when shown. Placement
 * requests are refused until initialize has run. Once per frame the hook advances timers, handles
 * the close button and tells subscribers about finished videos.
 */
#include "engine/ads/ad_sdk.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <typeindex>

#include "engine/ads/ad_config.h"
#include "engine/ads/ad_layout.h"
#include "engine/ads/native_ad_view.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/scene_loader.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/ui/widgets.h"

namespace mud {
namespace {

constexpr const char* kBuiltIn = "only the built-in rewarded video is filled";

// Goes from Empty to Loading to Ready, or straight to Ready when no wait is configured, and back
// to Empty when the video is shown. A load without fill leaves it Empty, so the game can ask
// again.
struct RewardedSlot {
    enum class Stage { Empty, Loading, Ready } stage = Stage::Empty;
    float secondsLeft = 0;
};

// The method is kept by name and looked up at each delivery. `removed` marks an entry that cannot
// be erased yet because deliverCompletions is walking the list by index.
struct Subscription {
    Ref<Component> component;
    std::string method;
    bool removed = false;
};

struct SdkState {
    AdConfig config;
    bool configured = false;
    bool initialized = false;
    bool consent = false;
    // Starts at 1, since the log uses 0 for requests that involve no banner handle.
    int nextBannerId = 1;
    std::vector<AdSdk::ShownBanner> banners;
    std::optional<AdSdk::FullScreenAd> fullScreen;
    std::map<int, long> fillCounts;      // requests that reached the fill rule, per placement
    std::map<int, size_t> nextCreative;  // rotation through each placement's creatives
    std::map<int, RewardedSlot> rewarded;
    std::vector<Subscription> subscribers;
    // Videos finished but not yet reported; deliverCompletions counts this down.
    int pendingCompletions = 0;
    bool delivering = false;
    // Counts finished videos, not handler calls: one video with three subscribers adds 1, and so
    // does one with none.
    size_t delivered = 0;
    std::vector<AdRequest> log;
};

SdkState& sdk() {
    // Built on first use and kept at one address. reset() assigns over it, so a reference held by
    // a running caller stays valid but sees fresh values.
    static SdkState s;
    return s;
}

void record(AdOp op, int placement, int handle, AdOutcome outcome) {
    sdk().log.push_back({op, placement, handle, Time::frameCount(), outcome});
}

// The checks every placement request shares, in order: initialised, then configured for
// this kind. Returns the placement, or nullptr with the reason in `why`.
const AdPlacement* placementFor(int index, AdKind kind, AdOutcome& why) {
    SdkState& s = sdk();
    if (!s.initialized) {
        why = AdOutcome::NotInitialised;
        return nullptr;
    }
    // The range is tested before indexing. A placement of another kind is refused too, so a
    // banner's index cannot show an interstitial.
    if (index < 0 || index >= static_cast<int>(s.config.placements.size()) ||
        s.config.placements[index].kind != kind) {
        why = AdOutcome::NotConfigured;
        return nullptr;
    }
    // Points into the current config, so it must not be kept across a call to configure.
    return &s.config.placements[index];
}

bool fills(int index, const AdPlacement& p) {
    // The count rises before the test, so it starts at 1: with EveryNth and n = 3, requests 1 and
    // 2 get nothing and request 3 fills.
    const long n = ++sdk().fillCounts[index];
    switch (p.fill.mode) {
        case AdFill::Mode::Always:
            return true;
        case AdFill::Mode::Never:
            return false;
        case AdFill::Mode::EveryNth:
            return n % p.fill.n == 0;
    }
    return false;
}

AdCreative nextCreative(int index, const AdPlacement& p) {
    if (p.creatives.empty()) return AdCreative{"Mudlark", "Offroad and city driving.", "Play"};
    size_t& next = sdk().nextCreative[index];
    // The counter only grows and is wrapped when read: with two creatives, 0, 1, 2 pick the first,
    // the second, the first. It also stays in range if a new config has a shorter list.
    const AdCreative& c = p.creatives[next % p.creatives.size()];
    ++next;
    return c;
}

// Real time adds up frame by frame in floats: a deadline counts as reached within this margin.
constexpr float kTimeSlack = 1e-4f;

const TypeInfo* typeOf(const Component& c) {
    return Registry::get().find(std::type_index(typeid(c)));
}

const MethodInfo* completionMethod(const Component& c, std::string_view method) {
    const TypeInfo* type = typeOf(c);
    const MethodInfo* m = type ? type->findMethod(method) : nullptr;
    // Gives nullptr for an unregistered type, an unknown name or a method that takes an argument,
    // because delivery calls it with an empty Arg.
    return m && m->arg == ArgKind::None ? m : nullptr;
}

AdSdk::FullScreenAd makeFullScreen(AdKind kind, int index, const AdPlacement& p) {
    AdSdk::FullScreenAd ad;
    ad.kind = kind;
    ad.placement = index;
    ad.creative = nextCreative(index, p);
    ad.durationSeconds = p.durationSeconds;
    ad.closeDelaySeconds = p.closeDelaySeconds;
    return ad;
}

// A full-screen ad takes the pointer from the UI for as long as it is on screen.
void takeScreen(AdSdk::FullScreenAd ad) {
    sdk().fullScreen = std::move(ad);
    UISystem::get().setPointerCaptured(true);
}

void releaseScreen() {
    // Early close, timeout and completion all end here, which hands the pointer back to the UI.
    sdk().fullScreen.reset();
    UISystem::get().setPointerCaptured(false);
}

void closeFullScreen() {
    SdkState& s = sdk();
    // Does not check the close delay; handlePointer does that for clicks, so a direct call can
    // close an ad before its button shows.
    if (!s.fullScreen) return;
    if (s.fullScreen->kind == AdKind::Rewarded) {
        Log::info("Ads: rewarded video closed early, no reward");
    }
    releaseScreen();
}

void finishRewarded() {
    // The screen is freed before handlers run, so a handler can show another full-screen ad
    // without getting Busy.
    releaseScreen();
    ++sdk().pendingCompletions;
}

void advanceTimers(float dt) {
    SdkState& s = sdk();
    // Slots count down even while an ad is on screen, so the next video can load during the
    // current one.
    for (auto& [index, slot] : s.rewarded) {
        if (slot.stage != RewardedSlot::Stage::Loading) continue;
        slot.secondsLeft -= dt;
        if (slot.secondsLeft <= kTimeSlack) slot.stage = RewardedSlot::Stage::Ready;
    }
    if (!s.fullScreen) return;
    s.fullScreen->elapsedSeconds += dt;
    if (s.fullScreen->secondsLeft() > kTimeSlack) return;
    // Both kinds end by themselves when their duration is up, but only a rewarded video queues a
    // completion.
    if (s.fullScreen->kind == AdKind::Rewarded) {
        finishRewarded();
    } else {
        releaseScreen();
    }
}

// A full-screen ad owns the pointer: a release on its visible close button closes it.
void handlePointer() {
    SdkState& s = sdk();
    if (!s.fullScreen || !s.fullScreen->closeVisible() || !Input::getMouseButtonUp(0)) return;
    if (adlayout::closeButtonRect(adlayout::screenSize()).contains(Input::mousePosition()))
        closeFullScreen();
}

void pruneSubscribers() {
    auto& subs = sdk().subscribers;
    subs.erase(std::remove_if(subs.begin(), subs.end(),
                              [](const Subscription& s) { return s.removed || !s.component; }),
               subs.end());
}

void deliverCompletions() {
    SdkState& s = sdk();
    // A handler may finish another video itself; the loop then delivers that one too, after the
    // current round.
    while (s.pendingCompletions > 0) {
        --s.pendingCompletions;
        ++s.delivered;
        s.delivering = true;
        // Handlers subscribed while this runs wait for the next completion; one may also
        // reset the SDK under us, hence the second bound.
        const size_t count = s.subscribers.size();
        // Entries are reached by index because a handler that subscribes can make the vector
        // reallocate, which would break iterators and references.
        for (size_t i = 0; i < count && i < s.subscribers.size(); ++i) {
            // Skips a handler that an earlier one unsubscribed during this same round.
            if (s.subscribers[i].removed) continue;
            Component* c = s.subscribers[i].component.get();
            if (!c || c->isDestroyed()) continue;
            const std::string method = s.subscribers[i].method;
            if (const MethodInfo* m = completionMethod(*c, method)) m->call(*c, Arg{});
        }
        // Entries marked during the round can be erased now that no index points into the list.
        s.delivering = false;
        pruneSubscribers();
    }
}

class AdFrameHook final : public EngineSystem {
public:
    // The order matters. A video whose time runs out this frame leaves the screen before clicks
    // are handled, so a click cannot cancel its reward, and delivery comes last so that the reward
    // arrives in the same frame.
    void beginFrame() override {
        advanceTimers(Time::unscaledDeltaTime());
        handlePointer();
        deliverCompletions();
    }
};

}  // namespace

bool AdSdk::FullScreenAd::closeVisible() const {
    // With a delay of 5 the button shows from about 4.9999 seconds; with a delay of 0 it shows at
    // once.
    return elapsedSeconds + kTimeSlack >= closeDelaySeconds;
}

float AdSdk::FullScreenAd::secondsLeft() const {
    // A long frame can step past the end, so the result is held at zero.
    return std::max(durationSeconds - elapsedSeconds, 0.0f);
}

void AdSdk::initialize(bool consent) {
    SdkState& s = sdk();
    // A second call changes nothing, not even the consent given first.
    if (s.initialized) {
        record(AdOp::Initialize, -1, 0, AdOutcome::Ignored);
        return;
    }
    // A config set earlier wins, even one that fell back to the built-in settings; the content
    // file is read only if none was set.
    if (!s.configured) configure(SceneManager::contentDir() + "/ads.json");
    s.initialized = true;
    s.consent = consent;
    record(AdOp::Initialize, -1, 0, AdOutcome::Served);
}

bool AdSdk::initialized() {
    return sdk().initialized;
}
bool AdSdk::consent() {
    return sdk().consent;
}

BannerHandle AdSdk::createBanner() {
    const SdkState& s = sdk();
    // The handle copies the banner settings as they are now, so a later configure does not change
    // it.
    return BannerHandle{sdk().nextBannerId++, s.config.bannerSize, s.config.bannerPosition,
                        s.config.bannerKind};
}

void AdSdk::showBanner(int placement, const BannerHandle& handle) {
    AdOutcome why = AdOutcome::Served;
    const AdPlacement* p = placementFor(placement, AdKind::Banner, why);
    if (!p) {
        record(AdOp::ShowBanner, placement, handle.id, why);
        return;
    }
    if (handle.empty()) {
        record(AdOp::ShowBanner, placement, handle.id, AdOutcome::Ignored);
        return;
    }
    // One banner per placement: the new request takes the slot even when it does not fill,
    // so whatever handle the caller keeps is the one that can hide what is on screen.
    auto& banners = sdk().banners;
    // Matching on the handle as well means that showing handle 1 on placement 2 takes it off
    // placement 0 first.
    banners.erase(std::remove_if(banners.begin(), banners.end(),
                                 [&](const ShownBanner& b) {
                                     return b.placement == placement || b.handle.id == handle.id;
                                 }),
                  banners.end());
    if (!fills(placement, *p)) {
        record(AdOp::ShowBanner, placement, handle.id, AdOutcome::NoFill);
        return;
    }
    banners.push_back({placement, handle, nextCreative(placement, *p)});
    record(AdOp::ShowBanner, placement, handle.id, AdOutcome::Served);
}

void AdSdk::hideBanner(const BannerHandle& handle) {
    SdkState& s = sdk();
    if (!s.initialized) {
        record(AdOp::HideBanner, -1, handle.id, AdOutcome::NotInitialised);
        return;
    }
    auto shown = std::find_if(s.banners.begin(), s.banners.end(), [&](const ShownBanner& b) {
        return !handle.empty() && b.handle.id == handle.id;
    });
    if (shown == s.banners.end()) {
        // Hides are logged with placement -1, so countRequests finds them only when given a
        // negative placement.
        record(AdOp::HideBanner, -1, handle.id, AdOutcome::Ignored);
        return;
    }
    s.banners.erase(shown);
    record(AdOp::HideBanner, -1, handle.id, AdOutcome::Served);
}

void AdSdk::showInterstitial(int placement) {
    AdOutcome why = AdOutcome::Served;
    const AdPlacement* p = placementFor(placement, AdKind::Interstitial, why);
    if (!p) {
        record(AdOp::ShowInterstitial, placement, 0, why);
        return;
    }
    // Tested before the fill rule, so a request refused as Busy does not use up a turn in the
    // EveryNth count.
    if (sdk().fullScreen) {
        record(AdOp::ShowInterstitial, placement, 0, AdOutcome::Busy);
        return;
    }
    if (!fills(placement, *p)) {
        record(AdOp::ShowInterstitial, placement, 0, AdOutcome::NoFill);
        return;
    }
    takeScreen(makeFullScreen(AdKind::Interstitial, placement, *p));
    record(AdOp::ShowInterstitial, placement, 0, AdOutcome::Served);
}

bool AdSdk::isRewardedVideoReady(int placement) {
    // Uses find, not [], so asking about a placement never loaded adds no slot.
    auto found = sdk().rewarded.find(placement);
    return sdk().initialized && found != sdk().rewarded.end() &&
           found->second.stage == RewardedSlot::Stage::Ready;
}

void AdSdk::loadRewardedVideo(int placement) {
    AdOutcome why = AdOutcome::Served;
    const AdPlacement* p = placementFor(placement, AdKind::Rewarded, why);
    if (!p) {
        record(AdOp::LoadRewardedVideo, placement, 0, why);
        return;
    }
    RewardedSlot& slot = sdk().rewarded[placement];
    // A repeated load neither restarts the wait nor counts towards the fill rule.
    if (slot.stage != RewardedSlot::Stage::Empty) {
        record(AdOp::LoadRewardedVideo, placement, 0, AdOutcome::Ignored);
        return;
    }
    if (!fills(placement, *p)) {
        record(AdOp::LoadRewardedVideo, placement, 0, AdOutcome::NoFill);
        return;
    }
    slot = p->readySeconds > 0 ? RewardedSlot{RewardedSlot::Stage::Loading, p->readySeconds}
                               : RewardedSlot{RewardedSlot::Stage::Ready, 0};
    record(AdOp::LoadRewardedVideo, placement, 0, AdOutcome::Served);
}

void AdSdk::showRewardedVideo(int placement) {
    AdOutcome why = AdOutcome::Served;
    const AdPlacement* p = placementFor(placement, AdKind::Rewarded, why);
    if (!p) {
        record(AdOp::ShowRewardedVideo, placement, 0, why);
        return;
    }
    if (sdk().fullScreen) {
        record(AdOp::ShowRewardedVideo, placement, 0, AdOutcome::Busy);
        return;
    }
    if (!isRewardedVideoReady(placement)) {
        record(AdOp::ShowRewardedVideo, placement, 0, AdOutcome::NotReady);
        return;
    }
    // The slot is emptied on show, not on completion: a new load can start while this video plays,
    // and closing early still uses up the loaded one.
    sdk().rewarded[placement] = {};
    takeScreen(makeFullScreen(AdKind::Rewarded, placement, *p));
    record(AdOp::ShowRewardedVideo, placement, 0, AdOutcome::Served);
}

void AdSdk::subscribeRewardedVideoCompleted(Component& component, std::string_view method) {
    // Checked here so that a misspelt name is logged at once and not discovered when a reward
    // fails to arrive.
    if (!completionMethod(component, method)) {
        const TypeInfo* type = typeOf(component);
        Log::error("Ads: " + (type ? type->name : std::string("an unregistered component")) +
                   " has no method '" + std::string(method) +
                   "' without arguments; not subscribed");
        return;
    }
    SdkState& s = sdk();
    if (!s.delivering) pruneSubscribers();
    for (const Subscription& sub : s.subscribers) {
        // The same component and method subscribe once. An entry marked removed does not count, so
        // a handler can unsubscribe and subscribe again during delivery.
        if (!sub.removed && sub.component == &component && sub.method == method) return;
    }
    s.subscribers.push_back({Ref<Component>(&component), std::string(method)});
}

void AdSdk::unsubscribeRewardedVideoCompleted(Component& component, std::string_view method) {
    SdkState& s = sdk();
    for (Subscription& sub : s.subscribers) {
        if (sub.component == &component && sub.method == method) sub.removed = true;
    }
    if (!s.delivering) pruneSubscribers();
}

size_t AdSdk::rewardedVideoCompletedSubscribers() {
    const auto& subs = sdk().subscribers;
    return static_cast<size_t>(std::count_if(subs.begin(), subs.end(), [](const Subscription& s) {
        // Uses the same tests as delivery, so entries waiting to be pruned are not counted.
        return !s.removed && s.component && !s.component->isDestroyed();
    }));
}

void AdSdk::showNativeAd(int placement, GameObject& host) {
    AdOutcome why = AdOutcome::Served;
    const AdPlacement* p = placementFor(placement, AdKind::Native, why);
    if (!p) {
        record(AdOp::ShowNativeAd, placement, 0, why);
        return;
    }
    NativeAdView* view = host.getComponent<NativeAdView>();
    // Comes before the fill rule, so a host without an enabled view spends neither a fill turn nor
    // a creative.
    if (!view || !view->enabled()) {
        record(AdOp::ShowNativeAd, placement, 0, AdOutcome::NoView);
        return;
    }
    if (!fills(placement, *p)) {
        record(AdOp::ShowNativeAd, placement, 0, AdOutcome::NoFill);
        return;
    }
    view->fill(placement, nextCreative(placement, *p));
    record(AdOp::ShowNativeAd, placement, 0, AdOutcome::Served);
}

bool AdSdk::configure(const std::string& path) {
    std::string text;
    if (!SceneLoader::readFile(path, text)) {
        SdkState& s = sdk();
        // Returns false, yet the SDK is usable: the built-in config counts as configured.
        s.config = builtInAdConfig();
        s.configured = true;
        Log::error("Ads: cannot read " + path + "; " + kBuiltIn);
        return false;
    }
    return configureFromText(text, path);
}

bool AdSdk::configureFromText(std::string_view json, std::string_view source) {
    SdkState& s = sdk();
    std::string error;
    std::optional<AdConfig> parsed = parseAdConfig(json, error);
    s.configured = true;
    // Moving the value out leaves the optional engaged, so the tests below still tell success from
    // failure. Only the config is replaced; banners on show, slots and fill counts stay.
    s.config = parsed ? std::move(*parsed) : builtInAdConfig();
    if (!parsed) Log::error("Ads: " + std::string(source) + ": " + error + "; " + kBuiltIn);
    return parsed.has_value();
}

const AdConfig& AdSdk::config() {
    return sdk().config;
}

const AdSdk::FullScreenAd* AdSdk::fullScreenAd() {
    // The pointer is valid only until the ad closes.
    return sdk().fullScreen ? &*sdk().fullScreen : nullptr;
}

std::vector<AdSdk::ShownBanner> AdSdk::banners() {
    return sdk().banners;
}

const std::vector<AdRequest>& AdSdk::requests() {
    return sdk().log;
}

size_t AdSdk::countRequests(AdOp op, int placement) {
    const auto& log = sdk().log;
    return static_cast<size_t>(std::count_if(log.begin(), log.end(), [&](const AdRequest& r) {
        return r.op == op && (placement < 0 || r.placement == placement);
    }));
}

size_t AdSdk::completionsDelivered() {
    return sdk().delivered;
}

void AdSdk::setRewardedReady(int placement, bool ready) {
    // Sets the slot directly, without the fill rule or a log entry; isRewardedVideoReady still
    // needs an initialised SDK.
    sdk().rewarded[placement] =
        ready ? RewardedSlot{RewardedSlot::Stage::Ready, 0} : RewardedSlot{};
}

void AdSdk::finishVideo() {
    // Acts as if the time had run out, but handlers run at the next delivery, not inside this
    // call.
    if (sdk().fullScreen && sdk().fullScreen->kind == AdKind::Rewarded) finishRewarded();
}

void AdSdk::abandonVideo() {
    if (sdk().fullScreen && sdk().fullScreen->kind == AdKind::Rewarded) closeFullScreen();
}

void AdSdk::closeFullScreenAd() {
    closeFullScreen();
}

void AdSdk::reset() {
    // Subscribers, log and counters go too, banner ids restart at 1, and initialize must be called
    // again.
    sdk() = SdkState{};
}

void installAdFrameHook() {
    static AdFrameHook hook;
    World::get().addSystem(&hook);
}

}  // namespace mud
