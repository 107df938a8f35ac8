/*
 * Builds the selected level inside one shared scene from a table of constants. awake may replace
 * the selection held in GameConstants, start activates the flagged vehicle, and loadLevel then
 * applies the table row, so the steps depend on that order. Results travel through gpm:
 * activateVehicles stores the vehicle in gpm->player, and loadLevel reads it back to place it at
 * the start point. Unset references are skipped, in many places with a log line, while a level out
 * of range or an unset gpm ends loadLevel early.
 */
#include "game/gameplay/level_manager.h"

#include <array>
#include <optional>
#include <string>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/physics/surface.h"
#include "engine/render/day_night_cycle.h"
#include "engine/render/render_settings.h"
#include "engine/vehicle/follow_camera.h"
#include "game/gameplay/dialog_script.h"
#include "game/gameplay/game_play_manager.h"
#include "game/state/catalogue.h"
#include "game/state/game_constants.h"

namespace mud::game {
namespace {

enum class Environment { Track, City };
enum class Sky { Day, Evening, Night };

// One level's look. A false switch leaves those objects as the scene placed them.
struct LevelRow {
    Environment environment;
    Sky sky;
    int cubeMap;  // into weatherCubeMaps: 0 day, 1 evening, 2 night
    // Index into the manager's weatherSound list; loadLevel activates that entry and leaves the
    // others untouched.
    int weatherSound;
    // Also decides wetness: loadLevel marks the surfaces wet exactly when this is false.
    bool rainOff;
    bool headLightsOff;
    bool fogOff;
    float timeOfDay;
};

// Row order is level order: level N reads index N - 1, so level 5 gets the Track and Day row with
// all three switches on. If kLevelCount grows without a new row, the code still compiles and the
// extra entry is zero-initialised, so the count and the rows have to change together.
constexpr std::array<LevelRow, kLevelCount> kLevelRows = {{
    {Environment::Track, Sky::Night, 2, 0, true, false, false, 0.9f},
    {Environment::City, Sky::Day, 0, 1, true, true, false, 0.55f},
    {Environment::Track, Sky::Evening, 1, 0, true, false, false, 0.2f},
    {Environment::City, Sky::Evening, 1, 0, false, false, false, 0.2f},
    {Environment::Track, Sky::Day, 0, 1, true, true, true, 0.59f},
    {Environment::City, Sky::Night, 2, 0, false, false, false, 0.09f},
    {Environment::Track, Sky::Evening, 1, 0, true, false, false, 0.2f},
    {Environment::Track, Sky::Night, 2, 0, false, false, false, 0.8f},
    {Environment::City, Sky::Night, 2, 0, false, false, false, 0.8f},
    {Environment::Track, Sky::Night, 2, 0, false, false, false, 0.9f},
}};

// Where the follow-camera rig sits for each vehicle; none keeps the scene's placement.
constexpr std::array<std::optional<Vec3>, 4> kCameraPivots = {{
    Vec3{0.51f, 0, 0},
    std::nullopt,
    Vec3{0, -0.2f, 0},
    Vec3{0.12f, -0.17f, 0},
}};

using GC = GameConstants;

// Empty references are passed over without a log line, unlike in LevelManager::element.
void deactivateAll(const std::vector<Ref<GameObject>>& objects) {
    for (const auto& o : objects) {
        if (o) o->setActive(false);
    }
}

}  // namespace

void LevelManager::describe(Schema<LevelManager>& s) {
    s.field("level", &LevelManager::level);
    s.field("character", &LevelManager::character);
    s.field("testMode", &LevelManager::testMode);
    s.field("gpm", &LevelManager::gpm);
    s.field("levels", &LevelManager::levels);
    s.field("startingPoints", &LevelManager::startingPoints);
    s.field("Car1", &LevelManager::Car1);
    s.field("Car2", &LevelManager::Car2);
    s.field("Car3", &LevelManager::Car3);
    s.field("Car4", &LevelManager::Car4);
    s.field("headLights", &LevelManager::headLights);
    s.field("rainStorm", &LevelManager::rainStorm);
    s.field("weatherSound", &LevelManager::weatherSound);
    s.field("weatherCubeMaps", &LevelManager::weatherCubeMaps);
    s.field("level1Sheeps", &LevelManager::level1Sheeps);
    s.field("level2Pigeons", &LevelManager::level2Pigeons);
    s.field("level3Stones", &LevelManager::level3Stones);
    s.field("level4Pigeons", &LevelManager::level4Pigeons);
    s.field("level5Stones", &LevelManager::level5Stones);
    s.field("level5Sheeps", &LevelManager::level5Sheeps);
    s.field("level6Pigeons", &LevelManager::level6Pigeons);
    s.field("level7Stones1", &LevelManager::level7Stones1);
    s.field("level7Stones2", &LevelManager::level7Stones2);
    s.field("level7Sheeps", &LevelManager::level7Sheeps);
    s.field("level8Stones", &LevelManager::level8Stones);
    s.field("level8Sheeps", &LevelManager::level8Sheeps);
    s.field("level9Pigeon1", &LevelManager::level9Pigeon1);
    s.field("level9Pigeon2", &LevelManager::level9Pigeon2);
    s.field("level9Pigeon3", &LevelManager::level9Pigeon3);
    s.field("level10FinishLine", &LevelManager::level10FinishLine);
    s.field("winningCamera", &LevelManager::winningCamera);
    s.field("level10Objects", &LevelManager::level10Objects);
    s.method("loadLevel", &LevelManager::loadLevel);
    s.method("startFade", &LevelManager::startFade);
}

// An index past the end and an empty slot are treated alike: both give null and log a name such as
// levels[3] for level 4, so callers only need to test the pointer.
GameObject* LevelManager::element(const std::vector<Ref<GameObject>>& array, const char* field,
                                  size_t i) const {
    GameObject* o = i < array.size() ? array[i].get() : nullptr;
    if (!o) logUnset(std::string(field) + "[" + std::to_string(i) + "]");
    return o;
}

// Must run before start, which logs the character and loads the level from these values. Setting
// activeCharacter does not pick a vehicle: activateVehicles looks at the ActiveCar flags alone.
void LevelManager::awake() {
    if (!testMode) return;
    GC::activeLevel = level;
    GC::activeCharacter = character;
}

// Vehicles come first because loadLevel moves gpm->player, which activateVehicles fills in.
void LevelManager::start() {
    Log::info("Selected Car" + std::to_string(GC::activeCharacter));
    activateVehicles();
    loadLevel();
}

void LevelManager::activateVehicles() {
    // Play from the main menu straight to level selection and the showroom never flagged a
    // vehicle: drive the one every player owns rather than an empty road.
    const bool nonePicked =
        !GC::ActiveCar1 && !GC::ActiveCar2 && !GC::ActiveCar3 && !GC::ActiveCar4;
    // The position in this list is also the index into kCameraPivots, so the two orders must
    // match.
    const std::array<std::pair<const Ref<GameObject>*, bool>, 4> cars = {{
        {&Car1, GC::ActiveCar1 || nonePicked},
        {&Car2, GC::ActiveCar2},
        {&Car3, GC::ActiveCar3},
        {&Car4, GC::ActiveCar4},
    }};
    for (size_t i = 0; i < cars.size(); ++i) {
        const auto& [car, flagged] = cars[i];
        // The loop does not stop at the first flagged vehicle: with Car2 and Car4 both flagged,
        // both are activated, and Car4, coming later, ends up as the camera target and as
        // gpm->player.
        if (!flagged) continue;
        if (!*car) {
            logUnset("Car" + std::to_string(i + 1));
            continue;
        }
        GameObject* vehicle = car->get();
        vehicle->setActive(true);
        if (!gpm) {
            logUnset("gpm");
            continue;
        }
        FollowCamera* follow = gpm->mainCam ? gpm->mainCam->getComponent<FollowCamera>() : nullptr;
        if (follow) {
            follow->setTarget(vehicle);
        } else {
            gpm->logUnset("mainCam");
        }
        gpm->player = vehicle;
        // Car2 has no pivot entry, so an unset cameraPivot goes unreported when it is the one
        // being set up.
        if (kCameraPivots[i]) {
            if (gpm->cameraPivot) {
                gpm->cameraPivot->transform().setLocalPosition(*kCameraPivots[i]);
            } else {
                gpm->logUnset("cameraPivot");
            }
        }
    }
}

void LevelManager::loadLevel() {
    const int l = GC::activeLevel;
    // Levels count from 1. Any other value returns before anything is touched, so the clock keeps
    // its scale and the briefing does not open.
    if (l < 1 || l > static_cast<int>(kLevelRows.size())) return;
    if (!gpm) {
        logUnset("gpm");
        return;
    }
    const LevelRow& row = kLevelRows[l - 1];
    const size_t i = static_cast<size_t>(l - 1);

    if (GameObject* content = element(levels, "levels", i)) content->setActive(true);
    const bool city = row.environment == Environment::City;
    if (gpm->enviCity) gpm->enviCity->setActive(city);
    if (gpm->enviTrack) gpm->enviTrack->setActive(!city);
    // Both worlds are switched above when present, but only the one this level needs is reported
    // as unset.
    if (!(city ? gpm->enviCity : gpm->enviTrack)) gpm->logUnset(city ? "enviCity" : "enviTrack");

    switch (row.sky) {
        case Sky::Day:
            RenderSettings::setSkybox(gpm->skyboxDay);
            break;
        case Sky::Evening:
            RenderSettings::setSkybox(gpm->skyboxEvening);
            break;
        case Sky::Night:
            RenderSettings::setSkybox(gpm->skyboxNight);
            break;
    }
    // Guards the plain indexing below; when the list is too short, the current reflection stays
    // and the index is logged.
    if (static_cast<size_t>(row.cubeMap) < weatherCubeMaps.size()) {
        RenderSettings::setCustomReflection(weatherCubeMaps[row.cubeMap]);
    } else {
        logUnset("weatherCubeMaps[" + std::to_string(row.cubeMap) + "]");
    }
    if (GameObject* sound = element(weatherSound, "weatherSound", row.weatherSound)) {
        sound->setActive(true);
    }
    // These switches work one way: true turns something off and false does nothing, so a level
    // with rain, head lights or fog relies on the scene having them on already.
    if (row.rainOff) deactivateAll(rainStorm);
    // Written for every level that loads, so the wetness of an earlier run does not carry over:
    // level 1 has rainOff set and gets dry surfaces, level 4 does not and gets wet ones.
    Surfaces::setWet(!row.rainOff);
    if (row.headLightsOff) deactivateAll(headLights);
    if (row.fogOff) RenderSettings::setFog(false);
    DayNightCycle* cycle =
        gpm->dayNightController ? gpm->dayNightController->getComponent<DayNightCycle>() : nullptr;
    if (cycle) {
        cycle->currentTime = row.timeOfDay;
    } else {
        gpm->logUnset("dayNightController");
    }

    if (gpm->mainCanvas) {
        gpm->mainCanvas->setActive(false);
    } else {
        gpm->logUnset("mainCanvas");
    }
    if (gpm->dialogScript) {
        gpm->dialogScript->gameObject().setActive(true);
    } else {
        gpm->logUnset("dialogScript");
    }
    // The vehicle can still be placed after the freeze, since writing its transform directly needs
    // no game time to pass.
    Time::setTimeScale(0);

    GameObject* startPoint = element(startingPoints, "startingPoints", i);
    // Rotation is copied with position so that the vehicle also faces the way the start point
    // does. A missing start point was already logged by element, which is why only a missing
    // player is reported here.
    if (startPoint && gpm->player) {
        gpm->player->transform().setPosition(startPoint->transform().position());
        gpm->player->transform().setRotation(startPoint->transform().rotation());
    } else if (!gpm->player) {
        gpm->logUnset("player");
    }
}

void LevelManager::startFade() {
    if (gpm) {
        gpm->fadeIn(1.5f);
    } else {
        logUnset("gpm");
    }
}

}  // namespace mud::game
