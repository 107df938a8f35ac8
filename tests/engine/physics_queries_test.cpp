/*
 * Checks raycasts, sphere casts and sphere overlaps against a small fixed scene, and then each
 * collider shape and the terrain against rays coming down from above. The fixture places a
 * trigger, a static wall and a kinematic crate in a row along +z, and the tests derive their
 * expected distances from the near faces of those boxes. Later tests add their own objects well
 * away from that row, so the two do not meet.
 */
#include <cmath>
#include <functional>

#include "engine/core/log.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/terrain_collider.h"
#include "physics_fixture.h"

namespace mud::test {
namespace {

// Along +z from the origin: a trigger at 3, a static wall at 6, and a body at 9 a little to
// the side.
class PhysicsQueries : public PhysicsScene {
protected:
    void SetUp() override {
        // The base runs first because it resets the engine, which would wipe out anything placed
        // earlier.
        PhysicsScene::SetUp();
        // Near faces along z: gate 2.5, wall 5.5, crate 8. The crate spans x from 1 to 3, so a ray
        // from the origin along +z misses it.
        box(object("Gate", {0, 0, 3}), {2, 2, 1}, true);
        box(object("Wall", {0, 0, 6}), {2, 2, 1});
        GameObject* crate = object("Crate", {2, 0, 9});
        crateBody = &body(crate);
        // Kinematic, so it stays in place under gravity.
        crateBody->isKinematic = true;
        box(crate, {2, 2, 2});
        frames(1);
    }
    Rigidbody* crateBody = nullptr;
};

TEST_F(PhysicsQueries, RaycastReportsTheFirstSolidHitUnlessTriggersAreAsked) {
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 2}, 20, hit));  // direction need not be unit
    EXPECT_EQ(hit.collider->gameObject().name(), "Wall");
    EXPECT_EQ(hit.rigidbody, nullptr);
    // The direction had length 2, yet the distance is in world units and not in multiples of the
    // direction.
    EXPECT_NEAR(hit.distance, 5.5f, 1e-4f);
    EXPECT_NEAR(hit.point.z, 5.5f, 1e-4f);
    EXPECT_NEAR(hit.normal.z, -1, 1e-4f);

    ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, 20, hit, true));
    EXPECT_EQ(hit.collider->gameObject().name(), "Gate");
    EXPECT_NEAR(hit.distance, 2.5f, 1e-4f);

    EXPECT_FALSE(Physics::raycast({0, 0, 0}, {0, 0, 1}, 5, hit));  // short of the wall
    // A zero direction finds nothing, even though the gate and wall lie ahead.
    EXPECT_FALSE(Physics::raycast({0, 0, 0}, {0, 0, 0}, 20, hit));
    EXPECT_FALSE(Physics::raycast({0, 0, 6}, {0, 1, 0}, 20, hit));  // from inside: not found

    // At x = 2.5 the ray passes beside the wall, whose edge is at x = 1, and reaches the crate.
    ASSERT_TRUE(Physics::raycast({2.5f, 0, 0}, {0, 0, 1}, 20, hit));
    EXPECT_EQ(hit.rigidbody, crateBody);

    auto all = Physics::raycastAll({0, 0, 0}, {0, 0, 1}, 20, {.includeTriggers = true});
    ASSERT_EQ(all.size(), 2u);
    // Hits come back nearest first.
    EXPECT_EQ(all[0].collider->gameObject().name(), "Gate");
    EXPECT_EQ(all[1].collider->gameObject().name(), "Wall");
}

TEST_F(PhysicsQueries, SphereCastTravelsUntilTheSphereTouches) {
    RaycastHit hit;
    // The ray along x = 1.2 passes the wall; the sphere around it meets the wall's edge.
    ASSERT_TRUE(Physics::sphereCast({1.2f, 0, 0}, 0.5f, {0, 0, 1}, hit, 20));
    EXPECT_EQ(hit.collider->gameObject().name(), "Wall");
    // The centre passes 0.2 beside the wall's edge at x = 1, so a sphere of radius 0.5 touches it
    // 0.458 before the face: 5.5 - 0.458 = 5.042.
    EXPECT_NEAR(hit.distance, 5.5f - std::sqrt(0.5f * 0.5f - 0.2f * 0.2f), 0.02f);

    // Starting inside the wall, the wall is not reported; the crate behind it is.
    ASSERT_TRUE(Physics::sphereCast({1.3f, 0, 6}, 0.6f, {0, 0, 1}, hit, 20));
    EXPECT_EQ(hit.collider->gameObject().name(), "Crate");
    // The centre starts at z = 6 and the crate's face is at 8, so it travels 2 less its own
    // radius.
    EXPECT_NEAR(hit.distance, 2 - 0.6f, 0.02f);

    QueryFilter ignoreCrate;
    // The filter takes an object, not a collider or body. With the crate ignored and the wall
    // overlapped from the start, nothing is left to hit.
    ignoreCrate.ignore = &crateBody->gameObject();
    EXPECT_FALSE(Physics::sphereCast({1.3f, 0, 6}, 0.6f, {0, 0, 1}, hit, 20, ignoreCrate));
}

TEST_F(PhysicsQueries, OverlapSphereFindsSolidCollidersAndTriggersOnRequest) {
    auto names = [](const std::vector<Collider*>& cs) {
        std::vector<std::string> out;
        for (Collider* c : cs) out.push_back(c->gameObject().name());
        return out;
    };
    // The sphere reaches from z = 3.3 to 5.7, overlapping the gate's back face at 3.5 and the
    // wall's front at 5.5. The gate is a trigger and is left out unless asked for.
    EXPECT_EQ(names(Physics::overlapSphere({0, 0, 4.5f}, 1.2f)), std::vector<std::string>{"Wall"});
    EXPECT_EQ(names(Physics::overlapSphere({0, 0, 4.5f}, 1.2f, {.includeTriggers = true})),
              (std::vector<std::string>{"Gate", "Wall"}));
    EXPECT_TRUE(Physics::overlapSphere({0, 0, -10}, 1).empty());
    // A radius of 0 finds nothing, even at the centre of the wall.
    EXPECT_TRUE(Physics::overlapSphere({0, 0, 6}, 0).empty());
}

TEST_F(PhysicsQueries, EveryShapeAnswersARayWhereItsSurfaceIs) {
    struct Case {
        const char* name;
        Vec3 position;
        // Adds the shape to an object already placed at the position above.
        std::function<void(GameObject*)> make;
        float expectedTop;  // y where a ray straight down first meets it
    };
    const Case cases[] = {
        {"sphere",
         {20, 0, 0},
         [](GameObject* o) { o->addComponent<SphereCollider>().radius = 1.5f; },
         1.5f},
        {"capsule",
         {25, 0, 0},
         [](GameObject* o) {
             auto& c = o->addComponent<CapsuleCollider>();
             c.radius = 0.5f;
             // The height includes the round ends, so the top is at 3 / 2, not half a unit higher.
             c.height = 3;
         },
         1.5f},
        {"scaled box",
         {30, 0, 0},
         [](GameObject* o) {
             // The box keeps its default size and gets its height from the object's scale alone.
             o->transform().setLocalScale({1, 3, 1});
             o->addComponent<BoxCollider>();
         },
         1.5f},
        {"mesh box",
         {35, 0, 0},
         [](GameObject* o) {
             auto& m = o->addComponent<MeshCollider>();
             m.size = {2, 4, 2};
         },
         2},
        {"ramp halfway",
         {40, 0, 0},
         [](GameObject* o) {
             auto& m = o->addComponent<MeshCollider>();
             m.mesh = MeshCollider::Mesh::Ramp;
             m.size = {2, 2, 4};
         },
         1},
        {"vertex list",
         {45, 0, 0},
         [](GameObject* o) {
             o->addComponent<MeshCollider>().setMesh({{-1, 0.7f, -1}, {1, 0.7f, -1}, {0, 0.7f, 1}},
                                                     {0, 1, 2});
         },
         0.7f},
    };
    for (const Case& c : cases) {
        // Objects stay in the scene between cases. They stand five units apart, so each ray meets
        // just its own.
        GameObject* o = object(c.name, c.position);
        c.make(o);
        RaycastHit hit;
        ASSERT_TRUE(Physics::raycast(c.position + Vec3{0, 10, 0}, {0, -1, 0}, 20, hit)) << c.name;
        EXPECT_EQ(&hit.collider->gameObject(), o) << c.name;
        EXPECT_NEAR(hit.point.y, c.expectedTop, 0.02f) << c.name;
    }
}

TEST_F(PhysicsQueries, TerrainRaysMeetTheHeightItReports) {
    GameObject* t = object("Terrain", {-50, -5, -50});
    auto& terrain = t->addComponent<TerrainCollider>();
    terrain.width = 40;
    terrain.depth = 30;
    terrain.columns = 33;
    terrain.rows = 17;
    terrain.amplitude = 6;
    terrain.seed = 7;
    frames(1);
    float lo = 1e9f, hi = -1e9f;
    for (float h : terrain.samples()) lo = std::min(lo, h), hi = std::max(hi, h);
    EXPECT_GT(hi - lo, 1.0f);  // generated, not flat

    // Points are in the terrain's own space, measured from its corner, and Vec2's y runs along
    // world z. They lie inside the 40 x 30 ground, some close to its edges.
    for (Vec2 at : {Vec2{3.3f, 4.1f}, Vec2{20, 15}, Vec2{39.5f, 0.2f}, Vec2{11.7f, 28.9f}}) {
        RaycastHit hit;
        Vec3 above{-50 + at.x, 20, -50 + at.y};
        ASSERT_TRUE(Physics::raycast(above, {0, -1, 0}, 50, hit));
        // The height is relative to the object, which sits at y = -5.
        EXPECT_NEAR(hit.point.y, -5 + terrain.heightAt(at.x, at.y), 1e-3f) << at.x << "," << at.y;
    }

    // Same parameters, same ground.
    GameObject* twin = object("Twin", {0, 0, 0});
    auto& again = twin->addComponent<TerrainCollider>();
    again.width = 40, again.depth = 30, again.columns = 33, again.rows = 17, again.amplitude = 6,
    again.seed = 7;
    frames(1);
    EXPECT_EQ(again.samples(), terrain.samples());

    // Three values cannot fill nine samples, so the call is refused and logged.
    EXPECT_FALSE(terrain.setHeights(3, 3, {1, 2, 3}));
    EXPECT_TRUE(Log::contains("do not fill 3 x 3"));
    EXPECT_TRUE(terrain.setHeights(2, 2, {1, 1, 1, 1}));
    frames(1);
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast({-40, 20, -40}, {0, -1, 0}, 50, hit));
    // Four heights of 1 make the ground flat, so it lies at -5 + 1 everywhere.
    EXPECT_NEAR(hit.point.y, -4, 1e-3f);
}

TEST_F(PhysicsQueries, ABodyLandsOnTerrain) {
    GameObject* t = object("Terrain", {-50, 0, -50});
    auto& terrain = t->addComponent<TerrainCollider>();
    // Each row runs 0, 1, 2, so over a width of 100 the ground rises 2 units. The ball stands over
    // the middle, where the height is 1.
    terrain.setHeights(3, 3, {0, 1, 2, 0, 1, 2, 0, 1, 2});  // a slope rising along x
    terrain.width = terrain.depth = 100;
    GameObject* ball = object("Ball", {0, 10, 0});
    body(ball);
    sphere(ball, 0.5f);
    // The fall to the ground takes about 1.3 s, which leaves a short while for the ball to start
    // rolling.
    seconds(1.5f);
    // Shows that the ball has not dropped through the surface.
    EXPECT_GT(ball->transform().position().y, terrain.heightAt(50, 50));
    EXPECT_LT(ball->transform().position().x, 0);  // rolling down the slope
}

}  // namespace
}  // namespace mud::test
