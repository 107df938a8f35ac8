/*
 * Checks how a level number and the vehicle flags become a prepared world: which objects are
 * active, which sky, weather and time of day apply, where the player's car stands and what the
 * camera follows. Each run sets the global state first, loads the scene and steps one frame,
 * because the set-up happens when the components start. Some tests patch the scene's JSON before
 * it is built, to switch on test mode or remove references. The outcome is read from the active
 * objects, the render settings, the clock and the log.
 */
#include <array>
#include <tuple>

#include "engine/render/day_night_cycle.h"
#include "engine/vehicle/follow_camera.h"
#include "gameplay_fixture.h"

namespace mud::game::test {
namespace {

using GC = GameConstants;

class LevelManagerTest : public GameplayTest {
protected:
    // Compared by address with the expected car. The camera must have a FollowCamera, but its
    // target may be null.
    static GameObject* cameraTarget() {
        return obj("CameraRig/MainCamera").getComponent<FollowCamera>()->target.get();
    }
    static void expectNear(Vec3 a, Vec3 b) {
        EXPECT_NEAR(a.x, b.x, 0.01);
        EXPECT_NEAR(a.y, b.y, 0.01);  // the first physics step lets it settle
        EXPECT_NEAR(a.z, b.z, 0.01);
    }
};

// One row per level from 1 to 10. City and track exclude each other, so a single flag describes
// both, and the columns ending in Off are negated when they are compared with the active objects.
TEST_F(LevelManagerTest, EveryLevelRowSetsUpItsWorld) {
    struct Row {
        int level;
        bool city;
        const char* sky;
        const char* cubeMap;
        int weatherSound;
        bool rainOff, headLightsOff, fogOff;
        float timeOfDay;
    };
    const Row rows[] = {
        {1, false, "sky_night", "cube_night", 0, true, false, false, 0.9f},
        {2, true, "sky_day", "cube_day", 1, true, true, false, 0.55f},
        {3, false, "sky_evening", "cube_evening", 0, true, false, false, 0.2f},
        {4, true, "sky_evening", "cube_evening", 0, false, false, false, 0.2f},
        {5, false, "sky_day", "cube_day", 1, true, true, true, 0.59f},
        {6, true, "sky_night", "cube_night", 0, false, false, false, 0.09f},
        {7, false, "sky_evening", "cube_evening", 0, true, false, false, 0.2f},
        {8, false, "sky_night", "cube_night", 0, false, false, false, 0.8f},
        {9, true, "sky_night", "cube_night", 0, false, false, false, 0.8f},
        {10, false, "sky_night", "cube_night", 0, false, false, false, 0.9f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE("level " + std::to_string(r.level));
        SetUp();
        startRun(r.level);
        // Walks through all ten level objects, so a second one left active fails as well as a
        // missing one.
        for (int l = 1; l <= 10; ++l) {
            EXPECT_EQ(active("Levels/Level" + std::to_string(l)), l == r.level) << l;
        }
        EXPECT_EQ(active("City"), r.city);
        EXPECT_EQ(active("Track"), !r.city);
        EXPECT_EQ(RenderSettings::skybox(), r.sky);
        EXPECT_EQ(RenderSettings::customReflection(), r.cubeMap);
        EXPECT_EQ(active("Weather/Weather0"), r.weatherSound == 0);
        EXPECT_EQ(active("Weather/Weather1"), r.weatherSound == 1);
        EXPECT_EQ(active("Weather/Rain"), !r.rainOff);
        EXPECT_EQ(active("Weather/Headlight"), !r.headLightsOff);
        EXPECT_EQ(RenderSettings::fog(), !r.fogOff);
        EXPECT_FLOAT_EQ(obj("DayNight").getComponent<DayNightCycle>()->currentTime, r.timeOfDay);

        // Start objects are numbered like the levels, so level 4 must put the car on Start4,
        // facing the same way.
        const Transform& start = obj("Starts/Start" + std::to_string(r.level)).transform();
        const Transform& car = obj("Car1").transform();
        expectNear(car.position(), start.position());
        expectNear(car.forward(), start.forward());
        EXPECT_FALSE(active("Canvas/Hud"));
        EXPECT_TRUE(active("Canvas/Dialog"));
        EXPECT_EQ(Time::timeScale(), 0.0f);
    }
}

TEST_F(LevelManagerTest, LevelsOutsideOneToTenSetNothingUp) {
    for (int level : {0, 11}) {
        SCOPED_TRACE(level);
        SetUp();
        // Must follow SetUp(), which resets the game state. Choosing a car other than the default
        // shows that the flags still count when the level is out of range.
        GC::ActiveCar2 = true;
        startRun(level);
        EXPECT_TRUE(active("Car2")) << "the vehicle is still activated and followed";
        EXPECT_EQ(cameraTarget(), &obj("Car2"));
        EXPECT_TRUE(active("Canvas/Hud"));
        EXPECT_FALSE(active("Canvas/Dialog"));
        EXPECT_EQ(Time::timeScale(), 1.0f);
        EXPECT_EQ(RenderSettings::skybox(), "sky_day") << "the scene's own sky";
        EXPECT_TRUE(active("Track") && active("City")) << "both worlds as the scene placed them";
        // With no level there is no starting point to move to, so the car stays where the scene
        // file put it.
        expectNear(obj("Car2").transform().position(), {0, 0.7f, -80});
        for (int l = 1; l <= 10; ++l) EXPECT_FALSE(active("Levels/Level" + std::to_string(l)));
    }
}

// The flags take effect in order from Car1 to Car4. Every flagged car is activated, but the last
// one becomes the player: with Car2 and Car3 both set, Car3 is driven and followed.
TEST_F(LevelManagerTest, VehicleFlagsPickThePlayerTheCameraTargetAndThePivot) {
    struct Case {
        std::array<bool, 4> flags;
        const char* player;
        Vec3 pivot;
    };
    const Case cases[] = {
        {{false, false, false, false},
         "Car1",
         {0.51f, 0, 0}},  // no showroom visit: the vehicle everyone owns
        {{true, false, false, false}, "Car1", {0.51f, 0, 0}},
        {{false, true, false, false}, "Car2", {0, 0, 0}},
        {{false, false, false, true}, "Car4", {0.12f, -0.17f, 0}},
        {{false, true, true, false}, "Car3", {0, -0.2f, 0}},
        {{true, true, false, false}, "Car2", {0.51f, 0, 0}},  // Car2 keeps the pivot as it is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.player);
        SetUp();
        std::tie(GC::ActiveCar1, GC::ActiveCar2, GC::ActiveCar3, GC::ActiveCar4) =
            std::tuple(c.flags[0], c.flags[1], c.flags[2], c.flags[3]);
        startRun(6);
        // With no flag set, Car1 is expected to be active although its own flag is false.
        const bool nonePicked = c.flags == std::array<bool, 4>{};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(active("Car" + std::to_string(i + 1)), c.flags[i] || (nonePicked && i == 0))
                << i + 1;
        }
        EXPECT_EQ(gpm().player.get(), &obj(c.player));
        expectNear(obj(c.player).transform().position(),
                   obj("Starts/Start6").transform().position());
        EXPECT_EQ(cameraTarget(), &obj(c.player));
        expectNear(obj("CameraRig/Pivot").transform().localPosition(), c.pivot);
    }
}

TEST_F(LevelManagerTest, TestModeSetsUpItsOwnLevelAndVehicle) {
    // A level that test mode has to override; if 7 survived, the checks below would find Level7
    // active.
    GC::activeLevel = 7;
    loadPatched([](nlohmann::json& doc) {
        auto& lm = component(doc, "LevelSetup");
        lm["testMode"] = true;
        lm["level"] = 4;
        lm["character"] = 3;
    });
    // Read before the first frame, so test mode replaces the level and character while the scene
    // is being built, ahead of every start.
    EXPECT_EQ(GC::activeLevel, 4);
    EXPECT_EQ(GC::activeCharacter, 3);
    frame();
    EXPECT_TRUE(active("Levels/Level4"));
    EXPECT_FALSE(active("Levels/Level7"));
    EXPECT_TRUE(Log::contains("Selected Car3"));
}

TEST_F(LevelManagerTest, ShortArraysAndMissingObjectsAreReportedNotFollowed) {
    loadPatched([](nlohmann::json& doc) {
        auto& lm = component(doc, "LevelSetup");
        // One entry is left, so level 3, which looks up index 2, runs past the end; the set-up
        // must log the index and go on.
        lm["startingPoints"] = nlohmann::json::array({"#start1"});
        lm["weatherCubeMaps"] = nlohmann::json::array();
        component(doc, "Controller").erase("dayNightController");
    });
    // Setting the level after the load is early enough, because the set-up reads it in the first
    // frame. Level 3 has the evening sky, whose cube map is index 1 of the emptied array.
    GC::activeLevel = 3;
    frame();
    EXPECT_TRUE(Log::contains("LevelManager.startingPoints[2] is not set"));
    EXPECT_TRUE(Log::contains("LevelManager.weatherCubeMaps[1] is not set"));
    EXPECT_TRUE(Log::contains("GamePlayManager.dayNightController is not set"));
    EXPECT_TRUE(active("Canvas/Dialog")) << "the rest of the set-up ran";
    EXPECT_EQ(Time::timeScale(), 0.0f);
}

}  // namespace
}  // namespace mud::game::test
