/*
 * These tests drop a ball through a trigger volume and check which trigger-enter reports each side
 * records. The fixture rebuilds a floor, the zone and the ball for each test, and a recorder on
 * each of the two objects keeps the names of what that object met. A test changes the scene,
 * advances simulated time with seconds or frames, then compares the recorded names or their
 * number. Changes are seen only when the simulation steps, so time has to pass between a change
 * and its check. Reports add up over a test, so the expected counts include the first entry.
 */
#include <functional>

#include "physics_fixture.h"

namespace mud::test {
namespace {

// A trigger volume on the floor and a ball that drops into it and comes to rest inside.
class PhysicsTriggers : public PhysicsScene {
public:
    // These point into the current scene and are overwritten by every SetUp, so a pointer copied
    // before a rebuild must not be used after it.
    GameObject* zone = nullptr;
    GameObject* ball = nullptr;
    PhysicsRecorder* zoneLog = nullptr;
    PhysicsRecorder* ballLog = nullptr;

    void SetUp() override {
        PhysicsScene::SetUp();
        floor();
        // A height of 3 centred at 1.5 makes the zone span y 0 to 3, and x and z from -2 to 2. The
        // ball's underside starts at 5.5, so it begins outside and has to enter.
        zone = object("Zone", {0, 1.5f, 0});
        box(zone, {4, 3, 4}, true);
        zoneLog = &zone->addComponent<PhysicsRecorder>();
        ball = object("Ball", {0, 6, 0});
        body(ball);
        sphere(ball, 0.5f);
        ballLog = &ball->addComponent<PhysicsRecorder>();
    }
};

TEST_F(PhysicsTriggers, ATriggerEnteredOnceReportsOnceOnBothSidesAndDoesNotPush) {
    seconds(3);
    EXPECT_EQ(zoneLog->triggers, std::vector<std::string>{"Ball"});
    EXPECT_EQ(ballLog->triggers, std::vector<std::string>{"Zone"});
    EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.03f);  // fell through onto the floor
}

TEST_F(PhysicsTriggers, OverlapChangesReportOnlyNewOverlaps) {
    struct Case {
        const char* name;
        std::function<void(PhysicsTriggers&)> whileInside;
        // Total for the whole row, counting the entry that happened before whileInside ran: 1
        // means nothing new was reported, 2 means one re-entry.
        size_t expectedReports;
    };
    const Case cases[] = {
        {"made kinematic",
         [](PhysicsTriggers& t) { t.ball->getComponent<Rigidbody>()->isKinematic = true; }, 1},
        {"made kinematic and back",
         [](PhysicsTriggers& t) {
             auto* rb = t.ball->getComponent<Rigidbody>();
             rb->isKinematic = true;
             // Steps must run while the body is kinematic, or the two switches would cancel out
             // before the simulation saw either.
             t.frames(3);
             rb->isKinematic = false;
         },
         1},
        {"body moved inside",
         [](PhysicsTriggers& t) {
             // A ball of radius 0.5 here spans 0.5 to 1.5 on each axis, still wholly inside the
             // zone, so the overlap never ends.
             t.ball->transform().setPosition({1, 1, 1});
         },
         1},
        {"trigger switched off and on",
         [](PhysicsTriggers& t) {
             t.zone->setActive(false);
             t.frames(2);
             t.zone->setActive(true);
         },
         2},
        {"body taken out and put back",
         [](PhysicsTriggers& t) {
             t.ball->transform().setPosition({20, 0.5f, 0});
             // The zone ends at x = 2, so these frames let the simulation notice that the overlap
             // is over; without them the return would look like a move inside.
             t.frames(3);
             t.ball->transform().setPosition({0, 0.5f, 0});
         },
         2},
    };
    for (const Case& c : cases) {
        // A fresh scene for each row gives empty logs, so one row's reports cannot leak into the
        // next.
        SetUp();
        seconds(2);
        ASSERT_EQ(zoneLog->triggers.size(), 1u) << c.name;
        c.whileInside(*this);
        seconds(1);
        EXPECT_EQ(zoneLog->triggers.size(), c.expectedReports) << c.name;
        EXPECT_EQ(ballLog->triggers.size(), c.expectedReports) << c.name;
        TearDown();
    }
}

TEST_F(PhysicsTriggers, ATriggerSwitchedOnAroundARestingBodyReportsIt) {
    zone->setActive(false);
    seconds(4);  // long enough for the ball to fall asleep on the floor
    // The case under test is a sleeping body, so the test stops here if the ball is still awake.
    ASSERT_TRUE(ball->getComponent<Rigidbody>()->isSleeping());
    EXPECT_TRUE(zoneLog->triggers.empty());
    zone->setActive(true);
    frames(2);
    EXPECT_EQ(zoneLog->triggers, std::vector<std::string>{"Ball"});
    EXPECT_EQ(ballLog->triggers, std::vector<std::string>{"Zone"});
}

TEST_F(PhysicsTriggers, StaticCollidersAndDisabledComponentsHearNothing) {
    GameObject* post = object("Post", {1, 0.5f, 1});
    box(post, {0.2f, 1, 0.2f});  // static, inside the static trigger
    auto& postLog = post->addComponent<PhysicsRecorder>();
    // Only the zone's recorder is disabled, not its collider, so the ball still hears about the
    // zone.
    zoneLog->setEnabled(false);
    seconds(3);
    EXPECT_TRUE(postLog.triggers.empty());
    EXPECT_TRUE(zoneLog->triggers.empty());
    EXPECT_EQ(ballLog->triggers, std::vector<std::string>{"Zone"});
}

TEST_F(PhysicsTriggers, ATriggerOnAMovingBodyMeetsStaticCollidersAndTellsTheBodysObject) {
    GameObject* sensor = object("Sensor", {0, 6, 0}, ball);
    sphere(sensor, 1.0f, true);
    auto& sensorLog = sensor->addComponent<PhysicsRecorder>();
    // The post fills z 0.7 to 0.9 and y 0 to 1. The ball's own 0.5 radius misses it, while the
    // sensor's radius of 1 touches its top edge at a centre height of about 1.71 and the floor
    // only at 1, hence Post before Floor.
    GameObject* post = object("Post", {0, 0.5f, 0.8f});
    box(post, {0.2f, 1, 0.2f});
    auto& postLog = post->addComponent<PhysicsRecorder>();
    // With the zone off, its name cannot turn up in the sensor's or the ball's log.
    zone->setActive(false);
    seconds(3);
    EXPECT_EQ(sensorLog.triggers, (std::vector<std::string>{"Post", "Floor"}));  // in the order met
    EXPECT_EQ(postLog.triggers, std::vector<std::string>{"Sensor"});
    // The body's own object hears what its child sensor met; its own sphere meets nothing.
    EXPECT_EQ(ballLog->triggers, (std::vector<std::string>{"Post", "Floor"}));
}

TEST_F(PhysicsTriggers, AHandlerThatSwitchesItsTriggerOffIsSafe) {
    struct Checkpoint : Component {
        static void describe(Schema<Checkpoint>&) {}
        int hits = 0;
        void onTriggerEnter(Collider&) override {
            ++hits;
            // Deactivates the trigger while its own report is being delivered. The ball's side
            // must still be told, and no second hit may follow.
            gameObject().setActive(false);
        }
    };
    auto& cp = zone->addComponent<Checkpoint>();
    seconds(3);
    EXPECT_EQ(cp.hits, 1);
    EXPECT_FALSE(zone->activeSelf());
    EXPECT_EQ(ballLog->triggers, std::vector<std::string>{"Zone"});
}

}  // namespace
}  // namespace mud::test
