/*
 * Checks that joints hold, break under load and let go when the body they are tied to is
 * destroyed. The tests hang a plank from a hinge, step the scene and read the plank's position
 * together with the break forces its recorder has collected. The plank weighs 9.81 with a mass of
 * 1, and break limits are chosen around that figure.
 */
#include <cmath>
#include <limits>

#include "engine/physics/fixed_joint.h"
#include "engine/physics/hinge_joint.h"
#include "physics_fixture.h"

namespace mud::test {
namespace {

// A one-unit box hanging from a hinge at its top edge, 5 units up.
class PhysicsJoints : public PhysicsScene {
protected:
    // Both pointers are null until hang has run.
    GameObject* plank = nullptr;
    PhysicsRecorder* log = nullptr;

    HingeJoint& hang(float breakForce, Rigidbody* to = nullptr) {
        plank = object("Plank", {0, 5, 0});
        body(plank, 1);
        box(plank, {1, 1, 0.2f});
        log = &plank->addComponent<PhysicsRecorder>();
        auto& j = plank->addComponent<HingeJoint>();
        // The anchor is in the plank's own space: half a unit above a centre at y = 5 puts the
        // hinge at 5.5. With no body given in to, the plank hangs from that point in the world.
        j.anchor = {0, 0.5f, 0};
        j.axis = {1, 0, 0};
        j.breakForce = breakForce;
        j.connectedBody = to;
        return j;
    }
};

TEST_F(PhysicsJoints, AWeakHingeBreaksReportsItsForceAndIsRemoved) {
    hang(2);  // the plank weighs 9.81
    frames(1);
    ASSERT_EQ(log->breaks.size(), 1u);
    EXPECT_GE(log->breaks[0], 2.0f);
    // The break is reported on the first frame, and the component is looked for after one more.
    frames(1);
    EXPECT_EQ(plank->getComponent<HingeJoint>(), nullptr);
    seconds(0.5f);
    EXPECT_LT(plank->transform().position().y, 4);
    // Still one entry after the fall: a broken joint must not report again.
    EXPECT_EQ(log->breaks.size(), 1u);
}

TEST_F(PhysicsJoints, AStrongHingeHoldsAndSwingsAboutItsAxis) {
    HingeJoint& j = hang(std::numeric_limits<float>::infinity());
    // The push is at right angles to the hinge axis x, so it starts a swing and puts no sideways
    // load on the joint.
    plank->getComponent<Rigidbody>()->setVelocity({0, 0, 2});
    seconds(2);
    EXPECT_TRUE(log->breaks.empty());
    // This is the anchor carried through the plank's current pose. It must stay at the hinge point
    // however far the plank has swung.
    Vec3 top = plank->transform().transformPoint({0, 0.5f, 0});
    EXPECT_NEAR(top.x, 0, 0.01f);
    EXPECT_NEAR(top.y, 5.5f, 0.01f);
    EXPECT_NEAR(top.z, 0, 0.01f);
    EXPECT_NEAR(plank->transform().position().x, 0, 0.01f);  // swings in the y-z plane only
    EXPECT_NEAR(j.currentForce(), 9.81f, 6.0f);              // about its weight, swinging
}

TEST_F(PhysicsJoints, ALoadOnAChainOfJointsBreaksTheWeakLink) {
    GameObject* anchor = object("Anchor", {0, 10, 0});
    Rigidbody& fixed = body(anchor);
    fixed.isKinematic = true;
    box(anchor, {0.5f, 0.5f, 0.5f});
    hang(40, &fixed);  // between the plank and the anchor, carrying the plank
    // Moved before the first frame so that the plank's top edge, 9.25 + 0.5, meets the underside
    // of the anchor at 9.75.
    plank->transform().setPosition({0, 9.25f, 0});
    GameObject* weight = object("Weight", {0, 8, 0});
    body(weight, 10);
    box(weight, {0.5f, 0.5f, 0.5f});
    auto& glue = weight->addComponent<FixedJoint>();
    glue.connectedBody = plank->getComponent<Rigidbody>();
    glue.anchor = {0, 0.25f, 0};
    auto& weightLog = weight->addComponent<PhysicsRecorder>();

    frames(1);  // 11 units of weight on a joint that takes 40
    // The upper hinge carries plank and weight, 11 x 9.81 or about 108, and gives way at 40. The
    // fixed joint below it has no limit set and must survive.
    ASSERT_EQ(log->breaks.size(), 1u);
    EXPECT_GE(log->breaks[0], 40.0f);
    EXPECT_TRUE(weightLog.breaks.empty());
    seconds(1);
    // The offset is still the starting one, 8 - 9.25, so the two fell as one piece.
    EXPECT_NEAR(weight->transform().position().y - plank->transform().position().y, -1.25f, 0.02f);
    EXPECT_LT(plank->transform().position().y, 6);
}

TEST_F(PhysicsJoints, AJointWhoseConnectedBodyIsDestroyedLetsGo) {
    GameObject* anchor = object("Anchor", {0, 5.75f, 0});
    Rigidbody& fixed = body(anchor);
    fixed.isKinematic = true;
    box(anchor, {0.5f, 0.5f, 0.5f});
    hang(std::numeric_limits<float>::infinity(), &fixed);
    seconds(0.5f);
    EXPECT_NEAR(plank->transform().position().y, 5, 0.01f);
    destroy(anchor);
    seconds(0.5f);
    EXPECT_LT(plank->transform().position().y, 4);  // not pinned to the world in its place
    // Letting go because the other body is gone does not count as a break, so no force is
    // reported.
    EXPECT_TRUE(log->breaks.empty());
}

}  // namespace
}  // namespace mud::test
