/*
 * Drives the trigger volumes of a level and checks what each one sets off: finish, failure area,
 * obstacle, end mark and checkpoint. Most tests call driving() to get past the briefing and then
 * enter() to report a named object entering a volume, without moving anything; the last one places
 * the car and leaves the contact to physics. Several effects come after a delay in game time, so
 * the tests step to just before and just after the moment. Completion and failure both freeze game
 * time, which also holds back whatever is still pending.
 */
#include <algorithm>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/content/line_mover.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/haptics.h"
#include "engine/render/mesh_renderer.h"
#include "game/gameplay/obstacles.h"
#include "game/traffic/my_way_point.h"
#include "gameplay_fixture.h"

namespace mud::game::test {
namespace {

using GC = GameConstants;

class TriggersTest : public GameplayTest {
protected:
    // The car is chosen before the run starts. drive() then leaves the briefing, and the extra
    // frame lets the scene run once before a trigger is fired.
    void driving(int level) {
        GC::ActiveCar1 = true;
        startRun(level);
        drive();
        frame();
    }
    // A stand-in that is not the player: a loose crate.
    static void addCrate() {
        GameObject* crate = World::get().createObject("Crate");
        crate->addComponent<Rigidbody>();
        crate->addComponent<BoxCollider>();
    }
};

TEST_F(TriggersTest, FinishShowsTheFinishCameraAndCompletesOnceAfterOnePointFiveFiveSeconds) {
    driving(4);
    enter("Finish", "Car1");
    EXPECT_TRUE(active("CameraRig/MainCamera"));
    EXPECT_TRUE(active("Platform"));
    EXPECT_TRUE(active("WinningCameras/WinCam4"));
    EXPECT_FALSE(active("WinningCameras/WinCam3"));
    seconds(0.5f);
    // This entry comes 0.5 s after the first, so a completion of its own would be due at 2.05 s.
    // The first is due at 1.55 s: not yet done at 1.5 s, done at 1.6 s.
    enter("Finish", "Car1");  // the vehicle bounces back in
    seconds(1.0f);
    EXPECT_FALSE(GC::isLevelComplete);
    seconds(0.1f);
    EXPECT_TRUE(GC::isLevelComplete);
    EXPECT_EQ(GC::activeLevel, 5);
    // Completion froze the game. With time running again, one more second passes the 2.05 s mark,
    // where a second completion would raise the level to 6 and ask for another advert.
    Time::setTimeScale(1);
    seconds(1.0f);
    EXPECT_EQ(GC::activeLevel, 5) << "the second entry completes nothing";
    EXPECT_EQ(AdSdk::countRequests(AdOp::ShowInterstitial, 2), 1u);
}

TEST_F(TriggersTest, FailureWithinTheFinishDelayComesFirstAndTheCompletionWaits) {
    driving(1);
    // The countdown fails the level within the next second, before the completion due at 1.55 s.
    // The freeze then stops game time, so the five seconds stepped below do not bring that
    // completion any nearer.
    timer().timeLeft = 1.5f;
    enter("Finish", "Car1");
    seconds(1.0f);
    EXPECT_TRUE(active("Canvas/FailPanel"));
    seconds(5.0f);
    EXPECT_FALSE(GC::isLevelComplete) << "held back by the freeze";
}

TEST_F(TriggersTest, OnlyThePlayerFinishesOrFails) {
    driving(1);
    addCrate();
    enter("Finish", "Crate");
    enter("FailArea", "Crate");
    enter("Obstacle", "Crate");
    enter("EndMark", "Crate");
    // Four seconds outlast the longest delay among these triggers, the 3 s of the obstacle and the
    // end mark, so a wrongly started one would have shown by now.
    seconds(4.0f);
    EXPECT_FALSE(GC::isLevelComplete);
    EXPECT_FALSE(active("Canvas/FailPanel"));
    EXPECT_FALSE(active("WinningCameras/WinCam1"));
    EXPECT_EQ(Time::timeScale(), 1.0f);
}

TEST_F(TriggersTest, FailureAreaFailsAtOnce) {
    driving(3);
    enter("FailArea", "Car1");
    EXPECT_TRUE(active("Canvas/FailPanel"));
    EXPECT_EQ(Time::timeScale(), 0.0f);
}

TEST_F(TriggersTest, ObstacleFreezesTheVehicleBlinksAndFailsAfterThreeSeconds) {
    driving(2);
    auto& renderer = *obj("Obstacle").getComponent<MeshRenderer>();
    enter("Obstacle", "Car1");
    EXPECT_TRUE(obj("Car1").getComponent<Rigidbody>()->isKinematic);
    EXPECT_TRUE(Log::contains("player triggered False"));
    EXPECT_EQ(renderer.materials[0], "highlight");
    // The material swaps every half second, and the extra frame puts the reading safely past the
    // first swap. The steps add up to 1.02 s at the second swap, 2.92 s just before the failure
    // and 3.02 s just after it.
    seconds(0.5f + kFrame);
    EXPECT_EQ(renderer.materials[0], "rock");
    seconds(0.5f);
    EXPECT_EQ(renderer.materials[0], "highlight");
    seconds(1.9f);
    EXPECT_FALSE(active("Canvas/FailPanel"));
    seconds(0.1f);
    EXPECT_TRUE(active("Canvas/FailPanel"));
    EXPECT_TRUE(active("Canvas/Hud"));
    // The material is remembered rather than named, since the test only needs it to stay the same.
    // Two seconds would hold four swaps if the blink still ran.
    const std::string frozen = renderer.materials[0];
    seconds(2.0f);
    EXPECT_EQ(renderer.materials[0], frozen) << "the blink stands still on the failure panel";
}

// The vibration setting: a hit asks the device for a pulse, unless the player turned it off.
TEST_F(TriggersTest, AnObstacleHitVibratesWhenTheSettingIsOn) {
    for (int on : {1, 0}) {
        SetUp();
        Haptics::reset();
        Prefs::setInt("vibration", on);
        driving(2);
        enter("Obstacle", "Car1");
        // The setting doubles as the expected count: 1 gives one pulse and 0 gives none.
        EXPECT_EQ(Haptics::pulses(), on) << on;
    }
}

TEST_F(TriggersTest, AnAnimatedObstacleStopsItsAnimationWhenHit) {
    driving(6);
    auto& animator = *obj("SwingingLog").getComponent<Animator>();
    // The plain obstacle is hit first to show that a hit stops the animation of the obstacle that
    // was hit and leaves others alone.
    enter("Obstacle", "Car1");
    EXPECT_EQ(animator.speed, 1.0f) << "another obstacle's hit leaves it running";
    enter("SwingingLog", "Car1");
    EXPECT_TRUE(Log::contains("player triggered True"));
    EXPECT_TRUE(Log::contains("stop"));
    EXPECT_EQ(animator.speed, 0.0f);
}

TEST_F(TriggersTest, EndMarkFreezesTheVehicleHidesTheHudAndCompletesAfterThreeSeconds) {
    driving(9);
    enter("EndMark", "Car1");
    EXPECT_TRUE(obj("Car1").getComponent<Rigidbody>()->isKinematic);
    EXPECT_FALSE(active("Canvas/Hud"));
    // The steps reach 2.9 s and then 3.05 s, on either side of the 3 s delay. The HUD is hidden
    // only for that wait and is back once the level is complete.
    seconds(2.9f);
    EXPECT_FALSE(GC::isLevelComplete);
    seconds(0.15f);
    EXPECT_TRUE(GC::isLevelComplete);
    EXPECT_TRUE(active("Canvas/Hud"));
    EXPECT_TRUE(active("Canvas/CompletePanel"));
}

TEST_F(TriggersTest, CheckpointsReleaseEachLevelsHazardsByCount) {
    struct Case {
        int level;
        // Each entry lists all hazards out by then, not just the new ones. On level 5 the first
        // checkpoint releases the stones, the second adds the sheep and the third adds nothing.
        std::vector<std::vector<std::string>> releasedAfter;  // one entry per checkpoint
    };
    const Case cases[] = {
        {1, {{"Level1Sheeps"}, {"Level1Sheeps"}}},
        {2, {{"Level2Pigeons"}, {"Level2Pigeons"}}},  // the briefing released them, no checkpoint
        {3, {{"Level3Stones"}, {"Level3Stones"}}},
        {5, {{"Level5Stones"}, {"Level5Stones", "Level5Sheeps"}, {"Level5Stones", "Level5Sheeps"}}},
        {7,
         {{"Level7Stones1"},
          {"Level7Stones1", "Level7Stones2"},
          {"Level7Stones1", "Level7Stones2", "Level7Sheeps"},
          {"Level7Stones1", "Level7Stones2", "Level7Sheeps"}}},
        {8, {{"Level8Stones"}, {"Level8Stones", "Level8Sheeps"}}},
        {9,
         {{"Level9Pigeon1"},
          {"Level9Pigeon1", "Level9Pigeon2"},
          {"Level9Pigeon1", "Level9Pigeon2", "Level9Pigeon3"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        // A fresh scene also starts the checkpoint count anew, which the lists depend on.
        SetUp();
        driving(c.level);
        for (size_t i = 0; i < c.releasedAfter.size(); ++i) {
            // The scene's one checkpoint switches itself off when entered. Switching it on again
            // lets the same object serve for the whole row while the count goes on.
            obj("Checkpoint").setActive(true);  // stands for the level's next checkpoint
            enter("Checkpoint", "Car1");
            EXPECT_FALSE(obj("Checkpoint").activeSelf()) << "a checkpoint fires once";
            // Every hazard is compared, the unlisted ones too, so one released too early or on the
            // wrong level fails as well as one that is missing.
            for (size_t h = 0; h < obj("Hazards").childCount(); ++h) {
                const GameObject& hazard = *obj("Hazards").child(h);
                const auto& want = c.releasedAfter[i];
                const bool released =
                    std::find(want.begin(), want.end(), hazard.name()) != want.end();
                EXPECT_EQ(hazard.activeSelf(), released) << hazard.name() << " after " << i + 1;
            }
        }
    }
}

TEST_F(TriggersTest, LevelTenRevealsItsGuidesOneByOneAndTheFinishLineAtTheFourth) {
    driving(10);
    // Twelve passes are made for eleven guides, so the last one checks that running past the end
    // of the guides does no harm. After pass 3, for example, guides 1 to 3 are on and 4 to 11 are
    // off.
    for (int k = 1; k <= 12; ++k) {
        obj("Checkpoint").setActive(true);
        enter("Checkpoint", "Car1");
        for (int g = 1; g <= 11; ++g) {
            EXPECT_EQ(active("Guides/Guide" + std::to_string(g)), g <= k) << g << " at " << k;
        }
        EXPECT_EQ(active("Hazards/Level10FinishLine"), k >= 4) << k;
    }
    EXPECT_EQ(GC::isPlayerPassed, 12);
}

TEST_F(TriggersTest, ACheckpointFiresForAnythingThatEnters) {
    driving(1);
    addCrate();
    // Unlike the finish and the failure area, a checkpoint does not ask who entered: the crate
    // uses it up and releases the hazard.
    enter("Checkpoint", "Crate");
    EXPECT_FALSE(obj("Checkpoint").activeSelf());
    EXPECT_TRUE(active("Hazards/Level1Sheeps"));
}

// Traffic in town: keeping pace beside a moving car is no hit, meeting it head on is, and the
// car that was hit stops on its line; a walker who is hit stops walking.
TEST_F(TriggersTest, AMovingObstacleIsHitOnlyFasterThanAWalkAndWhatCarriesAnObstacleStops) {
    driving(6);
    GameObject* traffic = World::get().createObject("Traffic");
    traffic->setTag("obstacle");
    auto& mover = traffic->addComponent<LineMover>();
    mover.points = {{40, 0, 0}, {40, 0, 200}};
    mover.speed = 7;
    auto& bumper = traffic->addComponent<Obstacles>();
    bumper.gpm = Ref<GamePlayManager>(&gpm());
    // A touch counts as a hit only above this relative speed, in metres per second.
    bumper.hitSpeed = 2;
    GameObject* path = World::get().createObject("Crossing");
    World::get().createObject("A", path)->transform().setPosition({-40, 0, 50});
    GameObject* walker = World::get().createObject("Walker");
    auto& walk = walker->addComponent<MyWayPoint>();
    walk.path = Ref<GameObject>(path);
    walk.speed = 1.3f;
    walk.minDistance = 0.5f;
    // The obstacle sits on a child while the walking is done by the parent, so the hit has to find
    // its way up to the walker.
    GameObject* coat = World::get().createObject("Coat", walker);
    coat->setTag("obstacle");
    coat->addComponent<Obstacles>().gpm = Ref<GamePlayManager>(&gpm());
    frames(3);

    Rigidbody& car = *obj("Car1").getComponent<Rigidbody>();
    // Moving with the traffic plus 1 m/s sideways leaves a relative speed of 1, below the limit of
    // 2. Reversing the traffic's 7 m/s below makes it 14, well above.
    car.setVelocity(mover.velocity() + Vec3{1, 0, 0});
    enter("Traffic", "Car1");
    EXPECT_FALSE(car.isKinematic) << "a light touch";
    car.setVelocity(mover.velocity() * -1.0f);
    enter("Traffic", "Car1");
    EXPECT_TRUE(car.isKinematic);
    const Vec3 stopped = traffic->transform().position();
    // In half a second a car still moving at 7 m/s would cover 3.5 m, far beyond the tolerance.
    frames(30);
    EXPECT_NEAR((traffic->transform().position() - stopped).length(), 0, 1e-4f);

    EXPECT_TRUE(walk.go);
    enter("Walker/Coat", "Car1");
    EXPECT_FALSE(walk.go);
    seconds(3.1f);
    EXPECT_TRUE(active("Canvas/FailPanel"));
}

TEST_F(TriggersTest, TheFinishReactsToTheVehicleArrivingThroughPhysics) {
    driving(1);
    // No enter() here: the overlap must be found by the physics step itself. The waits add up to
    // 1.7 s, past the 1.55 s finish delay.
    obj("Car1").transform().setPosition({0, 0.7f, 100});  // inside the finish volume
    seconds(0.1f);
    EXPECT_TRUE(active("WinningCameras/WinCam1"));
    seconds(1.6f);
    EXPECT_TRUE(GC::isLevelComplete);
    EXPECT_EQ(GC::activeLevel, 2);
}

}  // namespace
}  // namespace mud::game::test
