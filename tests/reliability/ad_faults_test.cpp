// Ads that go wrong as real ad networks do: a rewarded video that is never ready, placements
// that never fill, a video that completes after its scene was left, a completion reported
// twice. No reward may be given twice or reach a scene that is gone, and no step of the game
// may wait for an ad. Every shipped scene with a rewarded-video button is played.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/ads/ad_sdk.h"
#include "engine/core/registry.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/widgets.h"
#include "game/state/game_constants.h"
#include "reliability/driven_game.h"
#include "reliability/real_game.h"
#include "support/mudlark_process.h"

namespace mud::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using GC = game::GameConstants;

constexpr int kRewarded = 7;
constexpr const char* kRewardButton = "showRewardedAd";
constexpr float kFrame = 1.0f / 60.0f;

void frames(long n) {
    for (long i = 0; i < n; ++i) World::get().frame(kFrame);
}

json shippedAds() {
    std::ifstream in(MUD_CONTENT_DIR "/ads.json");
    std::stringstream text;
    text << in.rdbuf();
    return json::parse(text.str(), nullptr, true, true);
}

// The shipped ads.json with every placement of `kind` ("" for all) changed by `change`.
std::string adsWith(const std::string& kind, void (*change)(json&)) {
    json ads = shippedAds();
    for (json& p : ads["placements"]) {
        if (kind.empty() || p["kind"] == kind) change(p);
    }
    return ads.dump();
}

// The shipped content with another ads.json: scenes, prefabs and the rest are linked.
class ContentWithAds {
public:
    explicit ContentWithAds(const std::string& adsJson) {
        for (const auto& entry : fs::directory_iterator(MUD_CONTENT_DIR)) {
            if (entry.path().filename() == "ads.json") continue;
            fs::create_symlink(entry.path(), fs::path(dir_.path()) / entry.path().filename());
        }
        std::ofstream(fs::path(dir_.path()) / "ads.json") << adsJson;
    }
    const std::string& path() const { return dir_.path(); }

private:
    ScratchDir dir_;
};

// What a reward could change: the store, the level to play, the scene on screen.
struct Outcome {
    std::map<std::string, std::string> store;
    int activeLevel = 0;
    std::string scene;

    static Outcome now() {
        Outcome o;
        for (const Prefs::Entry& e : Prefs::entries()) {
            o.store[e.key] = e.type == Prefs::Entry::Type::String ? e.stringValue
                             : e.type == Prefs::Entry::Type::Int  ? std::to_string(e.intValue)
                                                                  : std::to_string(e.floatValue);
        }
        o.activeLevel = GC::activeLevel;
        o.scene = SceneManager::activeSceneName();
        return o;
    }
    bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& o, std::ostream* out) {
    *out << "scene " << o.scene << ", activeLevel " << o.activeLevel << ", store {";
    for (const auto& [k, v] : o.store) *out << " " << k << "=" << v;
    *out << " }";
}

// A component of the scene that offers a rewarded video, or null.
Component* rewardOffer() {
    Component* found = nullptr;
    World::get().forEachObject([&](GameObject& o) {
        for (size_t i = 0; !found && i < o.componentCount(); ++i) {
            Component* c = o.component(i);
            if (c->isActiveAndEnabled() && c->typeInfo().findMethod(kRewardButton)) found = c;
        }
    });
    return found;
}

void call(Component& c, const char* method) {
    c.typeInfo().findMethod(method)->call(c, {});
}

// The shipped scenes that offer a rewarded video once they run.
std::vector<std::string> scenesWithRewards() {
    std::vector<std::string> found;
    for (const std::string& scene : shippedScenes()) {
        RealGame::startProcess(1);
        if (RealGame::load(scene).empty()) {
            frames(2);
            if (rewardOffer()) found.push_back(scene);
        }
    }
    return found;
}

// A returning player on `scene`, playing, with the ad SDK started. A briefing is dismissed
// and the game runs a few seconds, so that every reward handler has subscribed.
void openWithAds(const std::string& scene, const std::string& contentDir = MUD_CONTENT_DIR) {
    RealGame::startProcess(3);
    SceneManager::setContentDir(contentDir);
    Prefs::setInt(GC::privacy, 1);
    Prefs::setInt(GC::unlockedLevels, 3);
    Prefs::setFloat(GC::currency, 100.0f);
    GC::activeLevel = 2;
    AdSdk::initialize(true);
    ASSERT_EQ(RealGame::load(scene), "");
    frames(2);
    World::get().forEachObject([](GameObject& o) {
        for (size_t i = 0; i < o.componentCount(); ++i) {
            if (o.component(i)->isActiveAndEnabled() &&
                o.component(i)->typeInfo().findMethod("hideObjBox")) {
                call(*o.component(i), "hideObjBox");
            }
        }
    });
    frames(180);
}

enum class Ending { Abandoned, Completed, CompletedTwice, LeftThenAbandoned, LeftThenCompleted };

// Plays one rewarded video from `scene` to the given end and lets the game react.
Outcome watch(const std::string& scene, Ending ending) {
    openWithAds(scene);
    Component* offer = rewardOffer();
    EXPECT_NE(offer, nullptr);
    if (!offer) return {};
    AdSdk::setRewardedReady(kRewarded, true);
    call(*offer, kRewardButton);
    const AdSdk::FullScreenAd* ad = AdSdk::fullScreenAd();
    EXPECT_TRUE(ad && ad->kind == AdKind::Rewarded) << "the video shows at once";
    frames(30);
    if (ending == Ending::LeftThenAbandoned || ending == Ending::LeftThenCompleted) {
        SceneManager::load("MainMenu");
        frames(2);
    }
    if (ending == Ending::Abandoned || ending == Ending::LeftThenAbandoned) {
        AdSdk::abandonVideo();
    } else {
        AdSdk::finishVideo();
    }
    frames(3);
    if (ending == Ending::CompletedTwice) {
        // Reported again, and the video's own end passes as well.
        AdSdk::finishVideo();
        frames(60 * 20);
        AdSdk::finishVideo();
    }
    frames(120);
    return Outcome::now();
}

TEST(AdFaults, ARewardIsGivenOnceAndOnlyToTheSceneOnScreen) {
    const std::vector<std::string> scenes = scenesWithRewards();
    if (scenes.empty()) GTEST_SKIP() << "no shipped scene offers a rewarded video yet";
    for (const std::string& scene : scenes) {
        SCOPED_TRACE(scene);
        const Outcome abandoned = watch(scene, Ending::Abandoned);
        const Outcome completed = watch(scene, Ending::Completed);
        EXPECT_NE(completed, abandoned) << "a video watched to the end rewards the player";
        EXPECT_EQ(watch(scene, Ending::CompletedTwice), completed);
        EXPECT_EQ(watch(scene, Ending::LeftThenCompleted), watch(scene, Ending::LeftThenAbandoned))
            << "the scene that asked for the video is gone";
        std::printf("ad faults: %s rewards once: %s\n", scene.c_str(),
                    testing::PrintToString(completed).c_str());
    }
}

// Ad settings under which no rewarded video ever shows.
struct NoVideo {
    const char* name;
    std::string adsJson;
};

TEST(AdFaults, ARewardThatNeverComesChangesNothingAndNeverBlocks) {
    const std::vector<std::string> scenes = scenesWithRewards();
    if (scenes.empty()) GTEST_SKIP() << "no shipped scene offers a rewarded video yet";
    const NoVideo settings[] = {
        {"a rewarded video that never gets ready",
         adsWith("rewarded", [](json& p) { p["readySeconds"] = 86400; })},
        {"every placement unfilled", adsWith("", [](json& p) { p["fill"] = "never"; })},
    };
    for (const NoVideo& s : settings) {
        SCOPED_TRACE(s.name);
        const ContentWithAds content(s.adsJson);
        for (const std::string& scene : scenes) {
            SCOPED_TRACE(scene);
            openWithAds(scene, content.path());
            const Outcome before = Outcome::now();
            const double gameTime = Time::time();
            for (int press = 0; press < 5; ++press) {
                Component* offer = rewardOffer();
                ASSERT_NE(offer, nullptr);
                call(*offer, kRewardButton);
                EXPECT_EQ(AdSdk::fullScreenAd(), nullptr);
                frames(60);
            }
            EXPECT_EQ(Outcome::now(), before);
            EXPECT_GT(Time::time(), gameTime) << "the game goes on";
        }
    }
}

// Where pressing each button leads, one frame and one second later: a scene change asked
// for beside an ad request happens at the end of that frame, whatever becomes of the ad.
std::map<std::string, std::string> whereButtonsLead(const std::string& contentDir, bool ads) {
    std::map<std::string, std::string> leads;
    for (const std::string& scene : shippedScenes()) {
        RealGame::startProcess(5);
        SceneManager::setContentDir(contentDir);
        if (ads) AdSdk::initialize(true);
        if (!RealGame::load(scene).empty()) continue;
        frames(2);
        std::vector<std::string> paths;
        for (Button* b : RealGame::pressableButtons()) paths.push_back(b->gameObject().path());
        for (const std::string& path : paths) {
            RealGame::startProcess(5);
            SceneManager::setContentDir(contentDir);
            if (ads) AdSdk::initialize(true);
            RealGame::load(scene);
            frames(2);
            GameObject* o = World::get().find(path);
            Button* b = o ? o->getComponent<Button>() : nullptr;
            if (!b || !b->isActiveAndEnabled() || !b->interactable) continue;
            b->click();
            frames(1);
            std::string where = SceneManager::activeSceneName() + " at once, ";
            frames(60);
            leads[scene + " " + path] = where + SceneManager::activeSceneName() + " after 1 s";
        }
    }
    return leads;
}

TEST(AdFaults, NoButtonWaitsForAnAd) {
    if (!isShipped("MainMenu")) GTEST_SKIP() << "the game has no main menu scene yet";
    const ContentWithAds always(adsWith("", [](json& p) { p["fill"] = "always"; }));
    const ContentWithAds never(adsWith("", [](json& p) { p["fill"] = "never"; }));
    const std::map<std::string, std::string> withoutAds = whereButtonsLead(MUD_CONTENT_DIR, false);
    EXPECT_FALSE(withoutAds.empty());
    EXPECT_EQ(whereButtonsLead(always.path(), true), withoutAds) << "every ad filled";
    EXPECT_EQ(whereButtonsLead(never.path(), true), withoutAds) << "no ad filled";
    std::printf("ad faults: %zu buttons lead to the same scenes with every ad, none, or no SDK\n",
                withoutAds.size());
}

TEST(AdFaults, AnAdsFileWithNumbersOutOfRangeIsRefusedInOneLine) {
    AdSdk::reset();
    const size_t mark = Log::count();
    EXPECT_FALSE(AdSdk::configureFromText(
        adsWith("interstitial", [](json& p) { p["durationSeconds"] = 1e300; })));
    EXPECT_EQ(Log::count() - mark, 1u);
    EXPECT_EQ(AdSdk::config().appId, "built-in");
    AdSdk::reset();
}

}  // namespace
}  // namespace mud::test
