#pragma once

// What the per-level benchmarks share: the gameplay scene to measure (GamePlay, or the
// fixture gameplay scene until GamePlay exists), a level started the way the level selection
// leaves it, and a driver for its vehicle.

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/input.h"
#include "engine/core/registry.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "game/gameplay/dialog_script.h"
#include "game/gameplay/game_play_manager.h"
#include "game/state/game_constants.h"

namespace mud::bench {

using GC = game::GameConstants;

constexpr float kFrameTime = 1.0f / 60.0f;
constexpr int kDriveBeforeMeasuring = 60;  // frames after the briefing closes

struct LevelScene {
    std::string name;
    std::string label;  // for figures: empty for the real scene
};

// GamePlay when the content has it; the fixture gameplay scene (ten stand-in levels) before.
inline LevelScene levelScene() {
    if (SceneManager::exists("GamePlay")) return {"GamePlay", ""};
    SceneManager::setContentDir(MUD_FIXTURES_DIR "/content");
    return {"GameplayRun", "fixture scene"};
}

// Steers the player: the game's autopilot where the game has one, otherwise full throttle
// towards the nearest active checkpoint or finish.
class Driver {
public:
    explicit Driver(GameObject* car) : car_(car) {
        if (const TypeInfo* autopilot = Registry::get().find("Autopilot")) {
            if (!car_->getComponent(*autopilot)) car_->addComponent(*autopilot);
            autopilot_ = true;
        } else {
            Input::keyEvent(Key::Up, true);
        }
    }
    ~Driver() {
        Input::keyEvent(Key::Up, false);
        Input::setVirtualAxis("Horizontal", 0);
    }
    const char* name() const { return autopilot_ ? "autopilot" : "throttle to the finish"; }
    GameObject& car() const { return *car_; }

    // Called before each frame, outside the timing.
    void steer() {
        if (autopilot_) return;
        // Checkpoints and the finish come and go as the level goes on; a look every half
        // second is plenty.
        if (frames_++ % 30 == 0) {
            targets_.clear();
            for (const char* tag : {"Animal", "Finish"}) {
                for (GameObject* o : World::get().findAllWithTag(tag)) targets_.emplace_back(o);
            }
        }
        const Vec3 at = car_->transform().position();
        const GameObject* target = nullptr;
        float best = 0;
        for (const Ref<GameObject>& t : targets_) {
            const GameObject* o = t.get();
            if (!o || !o->activeInHierarchy()) continue;
            const float d = (o->transform().position() - at).sqrLength();
            if (!target || d < best) target = o, best = d;
        }
        if (!target) return;
        const Vec3 to = target->transform().position() - at;
        const float wanted = std::atan2(to.x, to.z) * kRad2Deg;
        const float error = std::remainder(wanted - car_->transform().eulerAngles().y, 360.0f);
        Input::setVirtualAxis("Horizontal", std::clamp(error / 15.0f, -1.0f, 1.0f));
    }

private:
    GameObject* car_;
    bool autopilot_ = false;
    long frames_ = 0;
    std::vector<Ref<GameObject>> targets_;
};

// Completion and failure both stop the clock.
inline bool levelOver() {
    return GC::isLevelComplete || GC::isLevelFail || Time::timeScale() == 0;
}

// The choices the level selection leaves behind: level `level`, the first driver and car.
inline void chooseLevel(int level) {
    GC::activeLevel = level;
    GC::activeCharacter = 1;
    GC::ActiveCar1 = true;
    GC::ActiveCar2 = GC::ActiveCar3 = GC::ActiveCar4 = false;
    GC::isLevelComplete = GC::isLevelFail = false;
    Time::setTimeScale(1);
}

// Loads the level as the level selection leaves it, closes the briefing and drives a little.
// `briefingFrames`: frames the briefing stays open before GO, as a player reads it.
inline std::unique_ptr<Driver> startLevel(const std::string& scene, int level, std::string& problem,
                                          int briefingFrames = 0) {
    chooseLevel(level);
    if (std::string error = SceneManager::loadNow(scene); !error.empty()) {
        problem = error;
        return nullptr;
    }
    World& world = World::get();
    world.frame(kFrameTime);  // starts: the level is set up and the briefing opens
    auto* gpm = world.findObjectOfType<game::GamePlayManager>();
    GameObject* car = gpm ? gpm->player.get() : nullptr;
    if (!car) {
        problem = "no player vehicle";
        return nullptr;
    }
    for (int i = 0; i < briefingFrames; ++i) world.frame(kFrameTime);
    if (auto* dialog = world.findObjectOfType<game::DialogScript>()) dialog->hideObjBox();
    auto driver = std::make_unique<Driver>(car);
    for (int i = 0; i < kDriveBeforeMeasuring && !levelOver(); ++i) {
        driver->steer();
        world.frame(kFrameTime);
    }
    return driver;
}

}  // namespace mud::bench
