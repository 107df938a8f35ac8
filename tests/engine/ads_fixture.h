/*
 * This fixture gives each ad test a fresh engine and SDK loaded with one small configuration, and
 * lets it step time by hand. Tests ask for placements by index, advance whole frames, then read
 * the SDK's request list, the log or the calls recorded by probe components. The world, clock,
 * log, SDK and call list are all shared static state, so SetUp resets them before configuring.
 */
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/ads/ad_sdk.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

namespace mud::test {

// Small placements with short timings, so a case reads in a handful of frames.
inline constexpr const char* kAdsConfig = R"({
  "appId": "test-app",
  "banner": { "kind": "smart", "size": "large", "position": "top" },
  "creatives": {
    "a": { "title": "A", "body": "first", "action": "Go", "background": "#102030" },
    "b": { "title": "B", "body": "second" }
  },
  "placements": [
    { "kind": "banner", "adUnit": "unit/banner", "creatives": ["a", "b"] },
    { "kind": "interstitial", "adUnit": "unit/always", "fill": "always",
      "closeDelaySeconds": 1, "durationSeconds": 3, "creatives": ["a"] },
    { "kind": "interstitial", "adUnit": "unit/every2", "fill": { "every": 2 } },
    { "kind": "interstitial", "adUnit": "unit/never", "fill": "never" },
    { "kind": "rewarded", "adUnit": "unit/rewarded", "readySeconds": 0.5,
      "durationSeconds": 2, "closeDelaySeconds": 0 },
    { "kind": "native", "adUnit": "unit/native", "creatives": ["b", "a"] },
    { "kind": "rewarded", "adUnit": "unit/rewarded-never", "fill": "never" }
  ]
})";

// These are positions in the "placements" array above, so adding, removing or moving an entry
// there means changing the numbers here too.
enum Placement {
    kBanner = 0,
    kAlways = 1,
    kEvery2 = 2,
    kNever = 3,
    kRewarded = 4,
    kNative = 5,
    kRewardedNever = 6
};

// Records which handler ran, in order.
class AdsProbe : public Component {
public:
    // Subscriptions find a handler by its registered name. withArgument is registered as well, so
    // a test can show that a method taking a parameter is refused.
    static void describe(Schema<AdsProbe>& s) {
        s.method("onReward", &AdsProbe::onReward);
        s.method("onRewardOnce", &AdsProbe::onRewardOnce);
        s.method("withArgument", &AdsProbe::withArgument);
    }
    // One list serves all probes, which keeps the order across components and lets the record
    // outlast a destroyed probe.
    static std::vector<std::string>& calls() {
        static std::vector<std::string> c;
        return c;
    }
    std::string label;
    std::function<void()> during;  // runs inside onReward

    void onReward() {
        calls().push_back(label);
        if (during) during();
    }
    // Removes itself once it has run, as the gameplay reward handler does.
    void onRewardOnce() {
        calls().push_back(label + " once");
        // The component and name must match the pair that was subscribed.
        AdSdk::unsubscribeRewardedVideoCompleted(*this, "onRewardOnce");
    }
    void withArgument(int) {}
};

class AdsTest : public testing::Test {
protected:
    void SetUp() override {
        // The flag is static because registration lasts across tests, while SetUp runs before each
        // one.
        static bool registered = false;
        if (!registered) Registry::get().add<AdsProbe>("AdsProbe");
        registered = true;
        World::get().reset();
        Time::reset();
        Input::reset();
        Screen::reset();
        AdSdk::reset();
        AdsProbe::calls().clear();
        // Cleared after the resets and before configuring, so a test that counts lines starts
        // without leftovers from earlier ones.
        Log::clear();
        ASSERT_TRUE(AdSdk::configureFromText(kAdsConfig, "test"));
    }
    void TearDown() override {
        World::get().reset();
        AdSdk::reset();
        // Some tests stop the clock with a scale of 0, which must not carry over to the next test.
        Time::setTimeScale(1);
    }

    static void frames(int n) {
        for (int i = 0; i < n; ++i) World::get().frame(1 / 60.f);
    }
    // Real seconds at the fixed frame time, rounded up to whole frames.
    static void seconds(float s) { frames(static_cast<int>(std::ceil(s * 60 - 1e-3f))); }

    // The reference is good only until the object is destroyed or the world is reset.
    AdsProbe& probe(const std::string& label) {
        GameObject* o = World::get().createObject(label);
        auto& p = o->addComponent<AdsProbe>();
        p.label = label;
        return p;
    }

    // Needs at least one request since the last reset, as back() on an empty list is undefined.
    static AdOutcome lastOutcome() { return AdSdk::requests().back().outcome; }
};

}  // namespace mud::test
