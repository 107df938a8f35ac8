/*
 * Builds small scenes in code, steps them at 1/60 s and compares positions, velocities and ray
 * hits with values worked out by hand. Objects with a collider and no Rigidbody act as static
 * geometry, while those given a body fall, are pushed or are held kinematic. Tests change
 * transforms, fields or flags between frames and then check that the physics world has followed.
 * The fixture resets the engine and sets gravity before each test, so the expected numbers rest on
 * 9.81 downwards.
 */
#include <cmath>

#include "engine/core/json_value.h"
#include "engine/core/log.h"
#include "physics_fixture.h"

namespace mud::test {
namespace {

using PhysicsBodies = PhysicsScene;

TEST_F(PhysicsBodies, ABodyFallingOntoABoxComesToRestOnIt) {
    GameObject* table = object("Table", {0, 0.5f, 0});
    box(table, {4, 1, 4});
    GameObject* crate = object("Crate", {0.3f, 5, -0.2f});
    Rigidbody& rb = body(crate, 2);
    box(crate, {1, 1, 1});

    // The crate drops 3.5 units, which takes about sqrt(2 x 3.5 / 9.81) = 0.84 s, leaving over two
    // seconds to settle before its speed is checked.
    seconds(3);
    Vec3 p = crate->transform().position();
    EXPECT_NEAR(p.y, 1.5f, 0.03f);  // table top at 1, half a crate above it
    EXPECT_NEAR(p.x, 0.3f, 0.01f);
    EXPECT_NEAR(p.z, -0.2f, 0.01f);
    EXPECT_LT(rb.velocity().length(), 0.05f);
    EXPECT_EQ(table->transform().position(), Vec3(0, 0.5f, 0));  // static stays put
}

TEST_F(PhysicsBodies, CollidersOnChildrenShapeTheirParentsBody) {
    floor();
    GameObject* cart = object("Cart", {0, 3, 0});
    Rigidbody& rb = body(cart, 1);
    // Two spheres hanging below the body's own object: the body rests on them.
    sphere(object("Left", {-1, 2, 0}, cart), 0.5f);
    sphere(object("Right", {1, 2, 0}, cart), 0.5f);

    seconds(3);
    // The sphere centres sit 1 below the cart and rest at their radius, 0.5, so the cart itself
    // ends at 1.5.
    EXPECT_NEAR(cart->transform().position().y, 1.5f, 0.03f);
    EXPECT_NEAR(cart->find("Left")->transform().position().y, 0.5f, 0.03f);
    EXPECT_NEAR(rb.worldCenterOfMass().y, 0.5f, 0.03f);  // halfway between the two spheres
    // A collider on a child must report the body found further up, not null.
    EXPECT_EQ(cart->find("Left")->getComponent<Collider>()->attachedRigidbody(), &rb);
}

TEST_F(PhysicsBodies, AtTimeScaleZeroNothingMovesAndNoStepRuns) {
    floor();
    GameObject* ball = object("Ball", {0, 5, 0});
    Rigidbody& rb = body(ball);
    sphere(ball, 0.5f);
    rb.setVelocity({3, 0, 0});
    frames(5);

    Time::setTimeScale(0);
    Vec3 before = ball->transform().position();
    long steps = Physics::stepCount();
    // Added while no step can run, so the force has to be kept until time flows again.
    rb.addForce({0, 500, 0});
    frames(30);
    EXPECT_EQ(ball->transform().position(), before);
    EXPECT_EQ(Physics::stepCount(), steps);

    Time::setTimeScale(1);
    frames(1);
    EXPECT_EQ(Physics::stepCount(), steps + 1);
    // On a mass of 1, 500 / 60 adds about 8.3 upwards, far more than the 0.8 of falling speed
    // gathered in the first five frames.
    EXPECT_GT(ball->transform().position().y, before.y);  // the held force acts on the next step
}

TEST_F(PhysicsBodies, MakingAMovingBodyKinematicStopsItAtOnceAndClearingItLetsItFall) {
    GameObject* ball = object("Ball", {0, 5, 0});
    Rigidbody& rb = body(ball);
    sphere(ball, 0.5f);
    rb.useGravity = false;
    rb.setVelocity({4, 0, 0});
    frames(10);
    // Ten frames at speed 4 cover about 0.67, which proves the ball was really moving before it is
    // stopped.
    ASSERT_GT(ball->transform().position().x, 0.5f);

    rb.isKinematic = true;
    Vec3 held = ball->transform().position();
    frames(20);
    // Compared exactly: a kinematic body must not drift at all, not even by the rest of a step.
    EXPECT_EQ(ball->transform().position(), held);
    EXPECT_EQ(rb.velocity(), Vec3());

    rb.isKinematic = false;
    rb.useGravity = true;
    seconds(0.5f);
    // Half a second of free fall is about 1.2 units, well past the 0.5 asked for.
    EXPECT_LT(ball->transform().position().y, held.y - 0.5f);
    EXPECT_NEAR(ball->transform().position().x, held.x, 1e-3f);  // its old speed is gone
}

TEST_F(PhysicsBodies, ABodyCreatedKinematicStartsFallingWhenCleared) {
    GameObject* ball = object("Ball", {0, 5, 0});
    Rigidbody& rb = body(ball);
    // Set before the first step, so the body has not been dynamic in any step when the flag is
    // cleared later.
    rb.isKinematic = true;
    sphere(ball, 0.5f);
    seconds(0.5f);
    EXPECT_EQ(ball->transform().position().y, 5);
    rb.isKinematic = false;
    seconds(0.5f);
    EXPECT_LT(ball->transform().position().y, 4);
}

TEST_F(PhysicsBodies, CodeMovesReachTheWorldAndKeepADynamicBodysVelocity) {
    // A static wall and a kinematic paddle moved by code: rays find them where they now are.
    GameObject* wall = object("Wall", {0, 0, 10});
    box(wall, {2, 2, 1});
    GameObject* paddle = object("Paddle", {0, 0, 20});
    body(paddle).isKinematic = true;
    box(paddle, {2, 2, 1});
    // Puts both objects into the world at their first places, so the rays below test a move and
    // not a creation.
    frames(1);
    wall->transform().setPosition({0, 0, 5});
    paddle->transform().setPosition({5, 0, 0});
    frames(1);
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, 50, hit));
    EXPECT_EQ(hit.collider->gameObject().name(), "Wall");
    // The wall is 1 deep and centred at z = 5, so its near face is at 4.5.
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    ASSERT_TRUE(Physics::raycast({0, 0, 0}, {1, 0, 0}, 50, hit));
    EXPECT_EQ(hit.collider->gameObject().name(), "Paddle");

    // Putting a moving body somewhere else keeps its speed (putting a car back on its wheels).
    GameObject* ball = object("Ball", {0, 50, -20});
    Rigidbody& rb = body(ball);
    rb.useGravity = false;
    sphere(ball, 0.5f);
    rb.setVelocity({0, 0, -2});
    frames(2);
    ball->transform().setPosition({30, 60, -20});
    frames(1);
    // With gravity off and speed along z alone, x and y must stay exactly where the move put them;
    // z is left out because the ball travels on during the frame.
    EXPECT_NEAR(ball->transform().position().x, 30, 1e-4f);
    EXPECT_NEAR(ball->transform().position().y, 60, 1e-4f);
    EXPECT_NEAR(rb.velocity().z, -2, 1e-4f);
}

TEST_F(PhysicsBodies, CollidersOfInactiveObjectsLeaveTheWorld) {
    GameObject* wall = object("Wall", {0, 0, 5});
    box(wall, {2, 2, 1});
    RaycastHit hit;
    // No frame runs between the changes and the rays in this test, so a query has to see
    // activation and enabling by itself.
    EXPECT_TRUE(Physics::raycast({}, {0, 0, 1}, 10, hit));
    wall->setActive(false);
    EXPECT_FALSE(Physics::raycast({}, {0, 0, 1}, 10, hit));
    wall->setActive(true);
    EXPECT_TRUE(Physics::raycast({}, {0, 0, 1}, 10, hit));
    wall->getComponent<BoxCollider>()->setEnabled(false);
    EXPECT_FALSE(Physics::raycast({}, {0, 0, 1}, 10, hit));
}

TEST_F(PhysicsBodies, ShapeFieldsChangedAtRunTimeAreRebuilt) {
    GameObject* wall = object("Wall", {0, 0, 5});
    BoxCollider& c = box(wall, {2, 2, 1});
    // Lets a frame pass with the old size, so the change below has to replace a shape already in
    // use.
    frames(1);
    c.size = {2, 2, 3};
    frames(1);
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast({}, {0, 0, 1}, 10, hit));
    // Near face at 5 - 3 / 2 = 3.5; the old depth of 1 would give 4.5.
    EXPECT_NEAR(hit.distance, 3.5f, 1e-3f);
}

TEST_F(PhysicsBodies, ShapeFieldsWrittenByNameAtRunTimeAreRebuilt) {
    GameObject* wall = object("Wall", {0, 0, 5});
    BoxCollider& c = box(wall, {2, 2, 1});
    frames(1);
    const FieldInfo* size = c.typeInfo().findField("size");
    ASSERT_NE(size, nullptr);
    // Reading a field needs a context that can look up objects. A size refers to none, so this one
    // resolves everything to null.
    struct NoRefs : ReadContext {
        GameObject* resolve(std::string_view, std::string&) const override { return nullptr; }
    } cx;
    // Goes through the field table rather than the member, the other path by which a shape's size
    // can change under a live collider.
    ASSERT_TRUE(size->read(c, asValue(nlohmann::json::array({2, 2, 5})), cx));
    frames(1);
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast({}, {0, 0, 1}, 10, hit));
    // Near face at 5 - 5 / 2 = 2.5.
    EXPECT_NEAR(hit.distance, 2.5f, 1e-3f);
}

TEST_F(PhysicsBodies, MovingAParentByCodeMovesTheStaticCollidersUnderIt) {
    GameObject* fence = object("Fence", {0, 0, 0});
    GameObject* post = object("Post", {0, 0, 10}, fence);
    box(post, {1, 1, 1});
    frames(1);
    fence->transform().setPosition({0, 0, -5});
    frames(1);
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast({}, {0, 0, 1}, 20, hit));
    // The post keeps its offset of 10 from the fence, so it ends at z = 5 with its near face at
    // 4.5, though its own transform was not set.
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
}

// Explosion as the grenade applies it: every overlapping collider with a body of its own.
TEST_F(PhysicsBodies, ExplosionPushesAKinematicTurnedDynamicBodyAwayAndSkipsChildColliders) {
    GameObject* crate = object("Crate", {2, 0, 0});
    Rigidbody& rb = body(crate, 2);
    rb.isKinematic = true;
    rb.useGravity = false;
    box(crate, {1, 1, 1});
    box(object("Lid", {2, 0.8f, 0}, crate), {1, 0.2f, 1});  // no body of its own
    frames(1);

    const Vec3 centre{0, 0, 0};
    const float force = 700, radius = 5;
    int pushed = 0;
    auto found = Physics::overlapSphere(centre, radius);
    // The crate and its lid; both colliders are found although they belong to one body.
    ASSERT_EQ(found.size(), 2u);
    for (Collider* c : found) {
        // Looks on the collider's own object, so the lid gives null and the shared body is pushed
        // once, not twice.
        Rigidbody* own = c->gameObject().getComponent<Rigidbody>();
        if (!own) continue;
        // Must come before the push, which is meant to act on a dynamic body in the very next
        // step.
        own->isKinematic = false;
        own->addExplosionForce(force, centre, radius);
        ++pushed;
    }
    EXPECT_EQ(pushed, 1);
    frames(1);
    // One step of force x (1 - d / r) along centre -> centre of mass, on 2 units of mass.
    Vec3 com = Vec3{2, 0, 0} + Vec3{0, 0.8f, 0} * (0.2f / 1.2f);
    // Mass is shared by volume, 1 for the crate and 0.2 for the lid, which raises the centre of
    // mass by 0.133. Then d is about 2.004, the force 700 x 0.599 = 419, and the speed after one
    // step 419 / 2 / 60 = 3.49.
    float d = com.length();
    Vec3 expected = com / d * (force * (1 - d / radius) / 2 / 60);
    EXPECT_NEAR(rb.velocity().x, expected.x, 0.02f);
    EXPECT_NEAR(rb.velocity().y, expected.y, 0.02f);
    EXPECT_GT(crate->transform().position().x, 2);

    // Out of reach: nothing.
    rb.setVelocity({});
    // The crate is about 12 away with a radius of 5, where 1 - d / radius would be -1.4: beyond
    // the radius the push must be zero and not turn into a pull.
    rb.addExplosionForce(force, {-10, 0, 0}, radius);
    frames(1);
    EXPECT_EQ(rb.velocity(), Vec3());
}

TEST_F(PhysicsBodies, ForceModesScaleByMassOrNot) {
    struct Case {
        ForceMode mode;
        Vec3 push;
        float expectedSpeed;  // after one step, mass 4
    };
    // Each push is chosen to give a speed of 1. Acceleration works out as 60 / 60 and Impulse as 4
    // / 4, while VelocityChange ignores both mass and step length.
    const Case cases[] = {
        {ForceMode::Force, {240, 0, 0}, 1},  // 240 / 4 / 60
        {ForceMode::Acceleration, {60, 0, 0}, 1},
        {ForceMode::Impulse, {4, 0, 0}, 1},
        {ForceMode::VelocityChange, {1, 0, 0}, 1},
    };
    for (const Case& c : cases) {
        GameObject* o = object("Box", {0, 0, 0});
        Rigidbody& rb = body(o, 4);
        rb.useGravity = false;
        box(o, {1, 1, 1});
        rb.addForce(c.push, c.mode);
        frames(1);
        EXPECT_NEAR(rb.velocity().x, c.expectedSpeed, 1e-3f) << static_cast<int>(c.mode);
        // The next case puts its box at the same origin, so this one has to be out of the world
        // first.
        destroy(o);
        frames(1);
    }
}

TEST_F(PhysicsBodies, DragDampsSpeedByAFactorOfEToTheMinusDragEachSecond) {
    for (float drag : {0.0f, 0.5f, 2.0f}) {
        GameObject* o = object("Box", {0, 0, 0});
        Rigidbody& rb = body(o);
        rb.useGravity = false;
        rb.drag = drag;
        rb.angularDrag = drag;
        box(o, {1, 1, 1});
        rb.setVelocity({10, 0, 0});
        rb.setAngularVelocity({0, 90, 0});
        seconds(1);
        const float left = std::exp(-drag);
        // The tolerance tells true exponential decay from a plain factor of 1 - drag / 60 per
        // step: at drag 2 the first leaves 1.353, the second about 1.308.
        EXPECT_NEAR(rb.velocity().x, 10 * left, 0.02f) << drag;
        EXPECT_NEAR(rb.angularVelocity().y, 90 * left, 0.2f) << drag;
        destroy(o);
        frames(1);
    }
}

TEST_F(PhysicsBodies, FrozenRotationKeepsABodyUprightWhenHitOffCentre) {
    GameObject* o = object("Post", {0, 0, 0});
    Rigidbody& rb = body(o);
    rb.useGravity = false;
    rb.freezeRotation = true;
    box(o, {1, 2, 1});
    // Pushes at the top face, 1 above the centre, which would tip a body that is free to turn. The
    // impulse of 5 on mass 1 should carry it about 5 units in the second.
    rb.addForceAtPosition({0, 0, 5}, {0, 1, 0}, ForceMode::Impulse);
    seconds(1);
    EXPECT_EQ(o->transform().rotation(), Quat::identity());
    EXPECT_GT(o->transform().position().z, 4);
}

}  // namespace
}  // namespace mud::test
