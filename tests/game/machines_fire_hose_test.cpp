/*
 * Puts out a fire with water hits and follows what the level does afterwards. startFire() adds the
 * fire to the gameplay scene, and most tests then report hits straight to it, so the count is
 * exact and no time passes; one test lets a real water stream do it. The 101st hit puts the flames
 * out and starts two waits, 2.5 s and then 4 s, after which the level completes, sets a new
 * objective or simply goes on. expectOutcome() walks through both waits and compares the scene
 * with the row for that level. The hit count is shared game state, so a second fire relies on the
 * first having reset it.
 */
#include <cmath>

#include "engine/physics/particle_system.h"
#include "engine/render/camera_fade.h"
#include "engine/vehicle/axis_button.h"
#include "game/gameplay_fixture.h"
#include "game/machines/fire_in_reach.h"
#include "game/machines/my_particle_system.h"

namespace mud::game::test {
namespace {

using GC = GameConstants;

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kFramesToCompleteScene = 150;  // 2.5 s
constexpr int kFramesToNextStep = 240;       // 4 s more

// What follows a fire put out, by level, seen 2.5 s (completeScene) and 6.5 s after the 101st hit.
struct LevelCase {
    int level;
    bool hudAfterCompleteScene;
    bool completes;
    bool boxAfter;
    bool hudAfter;
    // Back to 0 where play goes on to another fire, so that the next one again takes 101 hits. It
    // stays at 101 where the level completes or has no follow-up.
    int hitCountAfter;
};

// The fixture gameplay scene with a fire beside the road and, when asked, a water hose aimed
// at it.
class FireHose : public GameplayTest {
protected:
    void startFire(int level, bool withHose = false) {
        GC::activeLevel = level;
        loadPatched([&](nlohmann::json& doc) {
            doc["objects"].push_back(nlohmann::json::parse(R"(
                { "name": "Fire", "position": [0, 1, 30], "components": [
                    { "type": "BoxCollider", "size": [3, 3, 3] },
                    { "type": "MyParticleSystem", "fireHigh": "#high", "fireMedium": "#medium",
                      "fireLow": "#low", "gpm": "#gpm" } ],
                  "children": [ { "id": "high", "name": "High" },
                                { "id": "medium", "name": "Medium", "active": false },
                                { "id": "low", "name": "Low", "active": false } ] })"));
            if (withHose) {
                // The fire's box is 3 m deep, so its near face is at z = 28.5, 4.5 m from the
                // nozzle. At 25 m/s a drop needs about 0.18 s of its 1 s life to get there. The
                // fixed seed makes the stream repeat from run to run.
                doc["objects"].push_back(nlohmann::json::parse(R"(
                    { "name": "Hose", "position": [0, 1, 24], "components": [
                        { "type": "ParticleSystem", "collision": true, "startSpeed": 25, "emissionRate": 20,
                          "spreadAngle": 1, "lifetime": 1, "seed": 7 } ] })"));
            }
        });
        frame();
        drive();
    }
    static MyParticleSystem& fire() { return *obj("Fire").getComponent<MyParticleSystem>(); }
    // Calls the collision callback directly, once per hit and without stepping a frame.
    static void hit(int n) {
        for (int i = 0; i < n; ++i) fire().onParticleCollision(obj("Fire"));
    }
    // One digit each for the high, medium and low flame, in that order: "010" means that only the
    // medium one burns.
    static std::string flames() {
        std::string s;
        for (const char* f : {"Fire/High", "Fire/Medium", "Fire/Low"}) s += active(f) ? '1' : '0';
        return s;
    }
    static bool hud() { return active("Canvas/Hud"); }
    static bool box() { return active("Canvas/Dialog"); }

    // Needs a visible HUD, running game time and a hit count of 0; the count of 101 checked
    // further down would be off otherwise.
    void expectOutcome(const LevelCase& c, const std::string& which) {
        const bool hudBefore = active("Canvas/Hud");
        ASSERT_TRUE(hudBefore) << which;
        const int levelBefore = GC::activeLevel;
        hit(101);
        // Stops one frame short of each moment and then steps that single frame, which pins the
        // first change to frame 150 and the second to frame 390 after the last hit.
        frames(kFramesToCompleteScene - 1);
        EXPECT_TRUE(active("Canvas/Hud")) << which << ": nothing before 2.5 s";
        frames(1);
        EXPECT_EQ(active("Canvas/Hud"), c.hudAfterCompleteScene) << which << ": at 2.5 s";
        frames(kFramesToNextStep - 1);
        EXPECT_FALSE(GC::isLevelComplete) << which << ": nothing before 6.5 s";
        EXPECT_EQ(GC::hitCount, 101) << which;
        frames(1);
        EXPECT_EQ(GC::isLevelComplete, c.completes) << which;
        EXPECT_EQ(active("Canvas/CompletePanel"), c.completes) << which;
        // Completing a level moves the active level up by one; a new objective leaves it alone.
        EXPECT_EQ(GC::activeLevel, levelBefore + (c.completes ? 1 : 0)) << which;
        EXPECT_EQ(active("Canvas/Dialog"), c.boxAfter) << which;
        if (c.boxAfter) {
            EXPECT_EQ(text("Canvas/Dialog/DialogText"), "Now extinguish the city shop") << which;
        }
        EXPECT_EQ(active("Canvas/Hud"), c.hudAfter) << which;
        EXPECT_EQ(GC::hitCount, c.hitCountAfter) << which;
    }
};

TEST_F(FireHose, FlamesStepDownOnThe26thAnd51stHitAndGoOutOnThe101st) {
    startFire(3);
    struct Step {
        int hits;  // counted so far
        const char* flames;
    };
    // Each threshold is tested on the hit before it and on the hit itself.
    const Step steps[] = {{25, "100"}, {26, "010"},  {50, "010"},
                          {51, "001"}, {100, "001"}, {101, "000"}};
    int counted = 0;
    for (const Step& s : steps) {
        hit(s.hits - counted);
        counted = s.hits;
        EXPECT_EQ(flames(), s.flames) << s.hits << " hits";
        EXPECT_EQ(GC::hitCount, s.hits);
        // val trails the count by one, so the flames change when it reaches 25, 50 and 100.
        EXPECT_EQ(fire().val, s.hits - 1);
    }
    ASSERT_NE(CameraFade::current(), nullptr);
    EXPECT_TRUE(CameraFade::current()->isFading());
    EXPECT_TRUE(fire().isInvoking("completeScene"));

    // The tests are for equality: the count goes on and nothing else happens.
    obj("Fire/High").setActive(true);
    // The high flame is lit by hand first. If a threshold could act again, these 150 hits would
    // put it out.
    hit(150);
    EXPECT_EQ(GC::hitCount, 251);
    EXPECT_EQ(flames(), "100");
}

TEST_F(FireHose, TheWaterButtonPulsesWhileABurningFireIsInReach) {
    GC::ActiveCar1 = true;
    startFire(5);
    GameObject* water = World::get().createObject("Water");
    auto& button = water->addComponent<AxisButton>();
    auto& cue = water->addComponent<FireInReach>();
    cue.button = &button;
    // The second spot is 10 m off on both axes, about 14.1 m from the fire. The third is worked
    // out from the reach itself, one metre beyond it, so it still holds if the reach is tuned.
    const struct {
        const char* where;
        Vec3 car;
        bool pulse;
    } spots[] = {{"at the start, far off", {0, 1, -60}, false},
                 {"beside the fire", {10, 1, 20}, true},
                 {"just beyond the reach", {0, 1, 30 - cue.reach - 1}, false}};
    for (const auto& s : spots) {
        SCOPED_TRACE(s.where);
        obj("Car1").transform().setPosition(s.car);
        frame();
        EXPECT_EQ(button.pulse, s.pulse);
    }
    // Only 5 m away, so distance cannot be what ends the pulse; the burnt-out fire has to be.
    obj("Car1").transform().setPosition({0, 1, 25});
    frame();
    hit(101);
    frame();
    EXPECT_FALSE(button.pulse) << "a fire that is out needs no more water";
}

TEST_F(FireHose, EachLevelEndsItsFireAsItsRowSays) {
    struct Case {
        LevelCase first;
        std::optional<LevelCase> second;  // after dismissing the second objective
    };
    const Case cases[] = {
        {{1, false, true, false, true, 101}, {}},
        {{2, false, true, false, true, 101}, {}},
        // The box hides the HUD until it is dismissed; then the next fire completes the level.
        {{5, false, false, true, false, 0}, LevelCase{5, false, true, false, true, 101}},
        // Play goes on every time, with the HUD never hidden.
        {{7, true, false, false, true, 0}, LevelCase{7, true, false, false, true, 0}},
        // Level 8 shows the HUD after opening the box, so both stay on screen.
        {{8, false, false, true, true, 0}, LevelCase{8, false, true, false, true, 101}},
        // A level without a row: the flames go out and the screen fades, nothing more.
        {{3, true, false, false, true, 101}, {}},
    };
    for (const Case& c : cases) {
        // TearDown() comes first because the test framework, or the row before, has already set up
        // a scene. Shared state such as the cleared first objective must not carry over.
        TearDown();
        SetUp();
        startFire(c.first.level);
        const std::string name = "level " + std::to_string(c.first.level);
        expectOutcome(c.first, name + ", first fire");
        EXPECT_EQ(GC::firstObjectiveCleared, c.first.level == 5 || c.first.level == 8) << name;
        if (!c.second) continue;
        // Levels 5 and 8 leave a dialog open, which has to be dismissed before time for the second
        // fire can run. Level 7 opens none.
        if (box()) drive();  // the player dismisses the new objective
        // All three flames are off by now, so the low one is lit again to stand for the next fire.
        obj("Fire/Low").setActive(true);
        expectOutcome(*c.second, name + ", second fire");
    }
}

TEST_F(FireHose, WaterFromTheHosePutsTheFireOutAndCompletesTheLevelWithTheCountdownsReward) {
    startFire(1, /*withHose=*/true);
    long frame101 = -1;
    // At 20 drops a second, 101 hits take at least about 5 s. The limit of 20 s leaves room for
    // drops that miss and keeps a misaimed hose from looping forever.
    for (int i = 0; i < 60 * 20 && frame101 < 0; ++i) {
        frame();
        if (GC::hitCount >= 101) frame101 = Time::frameCount();
    }
    ASSERT_GE(frame101, 0) << "the hose never reached 101 hits";
    EXPECT_GT(obj("Hose").getComponent<ParticleSystem>()->collisionCount(), 100);
    EXPECT_EQ(flames(), "000");

    const int toComplete = kFramesToCompleteScene + kFramesToNextStep;
    frames(toComplete - 1);
    EXPECT_FALSE(GC::isLevelComplete);
    // Read one frame before completion, so that the difference afterwards is this level's reward
    // alone: 400 plus the seconds left. With 115 s left, for example, 515 is added.
    const float before = Prefs::getFloat(GC::currency, 0.0f);
    frame();
    ASSERT_TRUE(GC::isLevelComplete);
    EXPECT_EQ(Time::frameCount() - frame101, toComplete);
    // The game froze with completion, so the countdown still reads what was paid for.
    const float timeLeft = timer().timeLeft;
    EXPECT_GT(timeLeft, 100);
    EXPECT_FLOAT_EQ(Prefs::getFloat(GC::currency, 0.0f), before + 400 + timeLeft);
    EXPECT_EQ(text("Canvas/CompletePanel/Coins"),
              "Reward Coins :" + std::to_string(std::lrint(400 + timeLeft)));
    EXPECT_EQ(GC::activeLevel, 2);
    EXPECT_TRUE(hud());
}

TEST_F(FireHose, AFireWithoutItsReferencesLogsAndStillCounts) {
    startFire(1);
    // Cleared after the scene has loaded, so the fire starts complete and meets the gaps only when
    // it is hit.
    fire().fireHigh = nullptr;
    fire().gpm = nullptr;
    hit(101);
    frames(kFramesToCompleteScene + kFramesToNextStep);
    EXPECT_EQ(GC::hitCount, 101);
    EXPECT_TRUE(Log::contains("MyParticleSystem.fireHigh is not set"));
    EXPECT_GE(Log::countContaining("MyParticleSystem.gpm is not set"),
              3u);  // fade, canvas, completion
    EXPECT_FALSE(GC::isLevelComplete);
}

}  // namespace
}  // namespace mud::game::test
