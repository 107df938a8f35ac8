/*
 * Checks how the ad service turns its JSON configuration into placements, creatives and banner
 * defaults, and how it behaves when that text is faulty or the file is absent. AdSdk and Log are
 * reached through static calls and keep their state between them, so a test that brings its own
 * configuration calls reset first, then configures, then initialises. Results are read back from
 * the parsed config, the number of log lines and the last outcome reported to the fixture.
 */
#include <string>

#include "ads_fixture.h"
#include "engine/core/scene_manager.h"

namespace mud::test {
namespace {

using AdsConfigTest = AdsTest;

TEST_F(AdsConfigTest, ReadsPlacementsCreativesAndBannerDefaults) {
    const AdConfig& c = AdSdk::config();
    ASSERT_EQ(c.placements.size(), 7u);
    EXPECT_EQ(c.appId, "test-app");
    EXPECT_EQ(c.placements[kEvery2].fill.mode, AdFill::Mode::EveryNth);
    EXPECT_EQ(c.placements[kEvery2].fill.n, 2);
    EXPECT_EQ(c.placements[kAlways].adUnit, "unit/always");
    EXPECT_FLOAT_EQ(c.placements[kAlways].closeDelaySeconds, 1);
    EXPECT_FLOAT_EQ(c.placements[kRewarded].readySeconds, 0.5f);
    ASSERT_EQ(c.placements[kBanner].creatives.size(), 2u);
    const AdCreative& a = c.placements[kBanner].creatives[0];
    EXPECT_EQ(a.title, "A");
    // A colour channel is kept as a fraction of 255: the byte 0x20 is 32, which reads back as
    // about 0.1255.
    EXPECT_NEAR(a.background.g, 0x20 / 255.0f, 1e-6f);

    const BannerHandle h = AdSdk::createBanner();
    EXPECT_FALSE(h.empty());
    EXPECT_EQ(h.kind, "smart");
    EXPECT_EQ(h.size, BannerSize::Large);
    EXPECT_EQ(h.position, BannerPosition::Top);
    EXPECT_NE(AdSdk::createBanner().id, h.id);
}

// The shipped file serves the placement map the game's ad moments rely on.
TEST_F(AdsConfigTest, ShippedFileConfiguresTheGamesNinePlacements) {
    // Both steps come before initialise: the reset drops the fixture's configuration, and the
    // content directory decides which ads.json is read.
    AdSdk::reset();
    SceneManager::setContentDir(MUD_CONTENT_DIR);
    AdSdk::initialize(true);  // the first initialise reads content/ads.json
    EXPECT_FALSE(Log::contains("Ads:")) << SceneManager::contentDir();
    const auto& p = AdSdk::config().placements;
    // Requests name a placement by its index, as showInterstitial(0) does, so the order in the
    // file matters as much as the count.
    ASSERT_EQ(p.size(), 9u);
    EXPECT_EQ(p[0].kind, AdKind::Banner);
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(p[i].kind, AdKind::Interstitial) << i;
    EXPECT_EQ(p[7].kind, AdKind::Rewarded);
    EXPECT_EQ(p[8].kind, AdKind::Native);
    for (const AdPlacement& each : p) EXPECT_FALSE(each.adUnit.empty());
}

// A bad file costs one log line naming the fault, and every placement goes unfilled.
TEST_F(AdsConfigTest, BadFileLogsOneLineAndLeavesEveryPlacementUnfilled) {
    struct Case {
        const char* json;
        const char* mentions;
    };
    // Which keys are known depends on the kind: readySeconds is refused on a banner, though a
    // rewarded placement takes it.
    const Case cases[] = {
        {R"({"placements": [)", "not valid JSON"},
        {R"({"placements": {}})", "placements: expected an array"},
        {R"({"placements": [{"kind": "popup", "adUnit": "u"}]})", "placements[0].kind"},
        {R"({"placements": [{"kind": "banner"}]})", "missing \"adUnit\""},
        {R"({"placements": [{"kind": "banner", "adUnit": "u", "fill": {"every": 0}}]})",
         "placements[0].fill"},
        {R"({"placements": [{"kind": "rewarded", "adUnit": "u", "readySecond": 2}]})",
         "unknown key \"readySecond\""},
        {R"({"placements": [{"kind": "banner", "adUnit": "u", "readySeconds": 2}]})",
         "unknown key \"readySeconds\""},
        {R"({"placements": [{"kind": "interstitial", "adUnit": "u", "durationSeconds": -1}]})",
         "placements[0].durationSeconds"},
        {R"({"placements": [{"kind": "banner", "adUnit": "u", "creatives": ["nope"]}]})",
         "no creative named \"nope\""},
        {R"({"creatives": {"x": {"title": "X", "text": "red"}}, "placements": []})",
         "creatives.x.text"},
        {R"({"banner": {"position": "middle"}, "placements": []})", "banner.position"},
        {R"({"placement": []})", "unknown key \"placement\""},
    };
    for (const Case& c : cases) {
        // Configuration and log start empty for each case, so the count of one below belongs to
        // this text alone.
        AdSdk::reset();
        Log::clear();
        EXPECT_FALSE(AdSdk::configureFromText(c.json, "content/ads.json")) << c.json;
        ASSERT_EQ(Log::count(), 1u) << c.json;
        EXPECT_TRUE(Log::contains(c.mentions)) << Log::lines()[0].text;
        EXPECT_TRUE(Log::contains("content/ads.json")) << Log::lines()[0].text;

        // Initialising after a failed configure must not fall back to the shipped file, or the
        // requests would find placements.
        AdSdk::initialize(true);
        AdSdk::showInterstitial(0);
        AdSdk::loadRewardedVideo(0);
        EXPECT_EQ(lastOutcome(), AdOutcome::NotConfigured) << c.json;
        EXPECT_EQ(AdSdk::fullScreenAd(), nullptr);
        EXPECT_EQ(Log::count(), 1u) << "a request to an unfilled placement adds no log line";
    }
}

TEST_F(AdsConfigTest, MissingFileLogsOneLineAndKeepsRunning) {
    AdSdk::reset();
    EXPECT_FALSE(AdSdk::configure("/nonexistent/ads.json"));
    EXPECT_EQ(Log::countContaining("/nonexistent/ads.json"), 1u);
    AdSdk::initialize(true);  // does not try the default file on top
    EXPECT_TRUE(AdSdk::initialized());
    // The failed load leaves a usable configuration in place, recognisable by this app id.
    EXPECT_EQ(AdSdk::config().appId, "built-in");
    EXPECT_EQ(Log::count(), 1u);
}

}  // namespace
}  // namespace mud::test
