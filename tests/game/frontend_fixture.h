/*
 * Gives each menu test a reset engine, scripted ads, a preference store of its own and a content
 * folder in which the menus' scene names lead to fixture scenes. SetUp resets the shared engine
 * state first and then configures content, ads and store; TearDown takes the world, ads and store
 * down again. Tests then load a scene with open, let time pass in fixed 1/60 s frames and look at
 * objects by path. A wrong path is reported as a test failure and answered with a dummy, so the
 * test runs on instead of crashing.
 */
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/ads/ad_sdk.h"
#include "engine/audio/audio_engine.h"
#include "engine/audio/audio_source.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/prefs/prefs.h"
#include "engine/render/render_types.h"
#include "engine/ui/widgets.h"
#include "game/ads/varo_ad_handler.h"
#include "game/state/game_constants.h"
#include "support/process_state.h"

namespace mud::game::test {

namespace fs = std::filesystem;

// Every placement fills every request; short enough to finish in a few frames.
inline constexpr const char* kFrontendAds = R"({
  "appId": "frontend-test",
  "creatives": { "house": { "title": "House", "body": "ad" } },
  "placements": [
    { "kind": "banner", "adUnit": "t/banner", "creatives": ["house"] },
    { "kind": "interstitial", "adUnit": "t/i", "closeDelaySeconds": 0, "durationSeconds": 0.5, "creatives": ["house"] },
    { "kind": "interstitial", "adUnit": "t/i", "closeDelaySeconds": 0, "durationSeconds": 0.5, "creatives": ["house"] },
    { "kind": "interstitial", "adUnit": "t/i", "closeDelaySeconds": 0, "durationSeconds": 0.5, "creatives": ["house"] },
    { "kind": "interstitial", "adUnit": "t/i", "closeDelaySeconds": 0, "durationSeconds": 0.5, "creatives": ["house"] },
    { "kind": "interstitial", "adUnit": "t/i", "closeDelaySeconds": 0, "durationSeconds": 0.5, "creatives": ["house"] },
    { "kind": "interstitial", "adUnit": "t/exit", "closeDelaySeconds": 0, "durationSeconds": 2, "creatives": ["house"] },
    { "kind": "rewarded", "adUnit": "t/rewarded", "readySeconds": 0.5, "durationSeconds": 1, "creatives": ["house"] },
    { "kind": "native", "adUnit": "t/native", "creatives": ["house"] }
  ]
})";

// The menus load their neighbours by fixed names; the fixture scenes answer to those names
// through links in a content folder of this process's own.
inline const std::string& frontendContentDir() {
    // Removed again when the test process ends.
    struct Folder {
        std::string path;
        // Runs at normal process end, as the folder is a function-local static. The error_code
        // overload keeps a failed removal from throwing out of a destructor, which would end the
        // process.
        ~Folder() {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    };
    // The lambda runs on the first call only; later calls return the same path, so the links are
    // made once per process.
    static const Folder folder{[] {
        // The process id keeps test processes that run side by side out of each other's folder.
        const fs::path root =
            fs::path(testing::TempDir()) / ("mudlark-frontend-" + std::to_string(::getpid()));
        const fs::path fixtures = fs::path(MUD_FIXTURES_DIR) / "content";
        // Process ids come round again, and creating a link over a leftover one would throw.
        // Removing the tree deletes the links themselves, not the fixture files they point to.
        fs::remove_all(root);
        fs::create_directories(root / "scenes");
        fs::create_directory_symlink(fixtures / "prefabs", root / "prefabs");
        fs::create_directory_symlink(fs::path(MUD_CONTENT_DIR) / "audio", root / "audio");
        for (auto& e : fs::directory_iterator(fixtures / "scenes")) {
            const std::string name = e.path().filename().string();
            // A prefix test: rfind with position 0 can match only at the start of the name. Other
            // fixture scenes stay out of this folder.
            if (name.rfind("Frontend", 0) == 0)
                fs::create_symlink(e.path(), root / "scenes" / name);
        }
        // The left name is the one the game code asks for, the right one the fixture that answers:
        // loading CharacterSelection reads FrontendShowroom.json. Two names may share a file, as
        // GamePlay and ModeSelection do.
        const std::pair<const char*, const char*> aliases[] = {
            {"MainMenu", "FrontendMainMenu"},
            {"CharacterSelection", "FrontendShowroom"},
            {"LevelSelection", "FrontendLevelSelection"},
            {"VehicleSelection", "FrontendChooser"},
            {"GamePlay", "FrontendStandIn"},
            {"ModeSelection", "FrontendStandIn"},
        };
        for (auto [name, file] : aliases) {
            fs::create_symlink(fixtures / "scenes" / (std::string(file) + ".json"),
                               root / "scenes" / (std::string(name) + ".json"));
        }
        return root.string();
    }()};
    return folder.path;
}

// The helpers are static because they act on engine-wide state; the test object itself holds
// nothing but its store folder.
class FrontendTest : public testing::Test {
protected:
    // A derived class that overrides this calls it first and then changes what it needs, such as
    // the content folder.
    void SetUp() override {
        mud::test::resetEngine();
        mud::test::resetGameState();
        registerRenderTypes();
        SceneManager::setContentDir(frontendContentDir());
        ASSERT_TRUE(AdSdk::configureFromText(kFrontendAds, "frontend ads"));
        // Counts up over the whole process, so two tests never share a store: the first gets
        // store1, the next store2. The folders lie inside the content folder and go with it at the
        // latest.
        static int store = 0;
        storeDir_ = frontendContentDir() + "/store" + std::to_string(++store);
        fs::remove_all(storeDir_);
        Prefs::open(storeDir_);
    }
    // The world goes first, while ads and store are still set up, and the store is closed before
    // its folder is deleted. Time scale and audio pause are global, so a test that leaves the game
    // frozen would otherwise pass that on to the next one.
    void TearDown() override {
        World::get().reset();
        AdSdk::reset();
        Prefs::close();
        fs::remove_all(storeDir_);
        Time::setTimeScale(1);
        AudioListener::setPause(false);
    }

    static void frames(int n = 1) {
        for (int i = 0; i < n; ++i) World::get().frame(1 / 60.f);
    }
    // Seconds of game time at the fixed frame time, in whole frames.
    static void seconds(float s) { frames(static_cast<int>(s * 60 + 0.5f)); }

    // Loads a scene now and runs its first frame, so every start has run.
    static void open(std::string_view scene) {
        // loadNow returns the error text, empty on success. A failed assertion leaves this helper
        // only: the first frame is skipped, but the calling test goes on.
        ASSERT_EQ(SceneManager::loadNow(scene), "");
        frames();
    }

    // Never returns null. A missing object adds a failure and gives back one dummy shared by all
    // misses, so callers can chain calls without a check.
    static GameObject& object(std::string_view path) {
        GameObject* o = World::get().find(path);
        if (!o) ADD_FAILURE() << "no object " << path;
        static GameObject none("none");
        return o ? *o : none;
    }
    template <class T>
    static T& get(std::string_view path) {
        T* c = object(path).getComponent<T>();
        if (!c) ADD_FAILURE() << "no component on " << path;
        // Reached on successful lookups too, so T must be default constructible even if the
        // component is always found.
        static T none;
        return c ? *c : none;
    }
    // Reads the object's own switch: a child that is on counts as shown even while its parent is
    // hidden.
    static bool shown(std::string_view path) { return object(path).activeSelf(); }
    // Calls the button directly, without a pointer position, so it says nothing about whether
    // something covers the button.
    static void click(std::string_view path) { get<Button>(path).click(); }
    // Two frames leave time for the release as well: the main menu's back key acts on that, not on
    // the press.
    static void tap(Key key) {
        Input::tapKey(key);
        frames(2);
    }

    // Looks at the saved entries, so a key that was set but not yet saved is not found here
    // although Prefs::hasKey sees it.
    static bool onDisk(std::string_view key) {
        for (const auto& e : Prefs::diskEntries()) {
            if (e.key == key) return true;
        }
        return false;
    }
    // The loading routine's progress lines in order, a repeat of the line before left out
    // (a routine started between frames reads the same progress twice).
    static std::vector<std::string> sliderLines() {
        // The prefix takes in both "slider: 0.9" and "slider1: 1". Only neighbouring repeats are
        // merged: 0, 0, 0.3 gives 0, 0.3, while a value that came back later would be listed again
        // and show up as a wrong order.
        std::vector<std::string> out;
        for (const auto& line : Log::lines()) {
            if (line.text.rfind("slider", 0) != 0) continue;
            if (out.empty() || out.back() != line.text) out.push_back(line.text);
        }
        return out;
    }
    // One line a frame while the load runs; the frame that reads 0.9 jumps the slider to 1.
    static inline const std::vector<std::string> kLoadingLines = {
        "slider: 0", "slider: 0.3", "slider: 0.6", "slider: 0.9", "slider1: 1"};

    // The default of -1 counts the operation over all placements.
    static size_t requests(AdOp op, int placement = -1) {
        return AdSdk::countRequests(op, placement);
    }

private:
    std::string storeDir_;
};

}  // namespace mud::game::test
