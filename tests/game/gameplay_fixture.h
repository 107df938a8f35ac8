#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "engine/ads/ad_sdk.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/scene_loader.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/prefs/prefs.h"
#include "engine/render/render_settings.h"
#include "engine/vehicle/car_controller.h"
#include "game/ads/varo_ad_handler.h"
#include "game/gameplay/destination_point.h"
#include "game/gameplay/dialog_script.h"
#include "game/gameplay/game_play_manager.h"
#include "game/gameplay/level_manager.h"
#include "game/gameplay/obstacles.h"
#include "game/gameplay/timer.h"
#include "game/state/game_constants.h"
#include "support/process_state.h"

namespace mud::game::test {

// The fixture gameplay scene (tests/fixtures/content/scenes/GameplayRun.json) on a fresh
// install: an empty preferences store, the shipped ad configuration, consent given.
class GameplayTest : public testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    void SetUp() override {
        mud::test::resetEngine();
        mud::test::resetGameState();
        ASSERT_TRUE(AdSdk::configure(MUD_CONTENT_DIR "/ads.json"));
        AdSdk::initialize(true);
    }
    void TearDown() override {
        World::get().reset();
        AdSdk::reset();
        Prefs::close();
        Time::setTimeScale(1);
    }

    // Loads the scene; its components are created, and start in the next frame.
    void load(const std::string& scene = "GameplayRun") {
        ASSERT_EQ(SceneManager::loadNow(scene), "");
    }
    // The fixture scene with its JSON changed by `patch` first.
    template <class F>
    void loadPatched(F&& patch) {
        std::string text;
        ASSERT_TRUE(SceneLoader::readFile(SceneLoader::scenePath("GameplayRun"), text));
        nlohmann::json doc = nlohmann::json::parse(text, nullptr, true, /*ignore_comments=*/true);
        patch(doc);
        std::string error;
        auto scene = SceneLoader::buildSceneFromText("GameplayRun", doc.dump(), "patched", error);
        ASSERT_TRUE(scene) << error;
        World::get().replaceActiveScene(std::move(scene));
    }
    static nlohmann::json& component(nlohmann::json& doc, std::string_view object) {
        for (auto& o : doc["objects"]) {
            if (o["name"] == object) return o["components"][0];
        }
        throw std::runtime_error("no object " + std::string(object));
    }
    // A run of `level` up to its briefing: the first frame has run every start.
    void startRun(int level) {
        GameConstants::activeLevel = level;
        load();
        frame();
    }
    // Dismisses the briefing, as its button does.
    void drive() { dialog().hideObjBox(); }

    static void frame(float dt = kFrame) { World::get().frame(dt); }
    static void frames(int n, float dt = kFrame) {
        for (int i = 0; i < n; ++i) frame(dt);
    }
    // Whole frames of 1/60 s worth `s` seconds of real time.
    static void seconds(float s) { frames(static_cast<int>(s * 60.0f + 0.5f)); }

    static GameObject& obj(std::string_view path) {
        GameObject* o = World::get().find(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    static bool active(std::string_view path) { return obj(path).activeInHierarchy(); }
    static GamePlayManager& gpm() { return *obj("Controller").getComponent<GamePlayManager>(); }
    static LevelManager& lm() { return *obj("LevelSetup").getComponent<LevelManager>(); }
    static Timer& timer() { return *obj("Clock").getComponent<Timer>(); }
    static DialogScript& dialog() { return *obj("Canvas/Dialog").getComponent<DialogScript>(); }
    static std::string text(std::string_view path) { return obj(path).getComponent<Text>()->text; }
    static Collider& collider(std::string_view path) {
        return *obj(path).getComponent<BoxCollider>();
    }
    // What a trigger at `trigger` reports when the collider at `entering` starts to overlap it.
    static void enter(std::string_view trigger, std::string_view entering) {
        GameObject& t = obj(trigger);
        Collider& other = collider(entering);
        for (size_t i = 0; i < t.componentCount(); ++i) t.component(i)->onTriggerEnter(other);
    }
};

}  // namespace mud::game::test
