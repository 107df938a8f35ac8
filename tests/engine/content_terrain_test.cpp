// The generated terrain: landforms, roads levelled into it, rivers carved into it, the collider
// and render tiles it feeds, and objects set down on it.
#include <cmath>

#include "engine/content/ground_snap.h"
#include "engine/content/prop_scatter.h"
#include "engine/content/terrain_feature.h"
#include "engine/content/terrain_generator.h"
#include "engine/content/terrain_path.h"
#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "engine/physics/terrain_collider.h"
#include "engine/render/mesh_builder.h"
#include "engine/render/mesh_renderer.h"
#include "physics_fixture.h"

namespace mud::test {
namespace {

// A 400 m square of hills centred on the origin, with a steep mound on the road's way.
class TerrainScene : public PhysicsScene {
public:
    GameObject* land = nullptr;
    TerrainGenerator* gen = nullptr;

    // Builds the terrain object, inactive until `finish` so that children can be added first.
    void SetUp() override {
        PhysicsScene::SetUp();
        land = object("Land", {0, 0, 0});
        land->setActive(false);
        gen = &land->addComponent<TerrainGenerator>();
        gen->width = gen->depth = 400;
        gen->cells = 80;
        gen->tiles = 4;
        gen->amplitude = 4;
        gen->baseHeight = 20;
        feature("Mound", {0, 0, 40}, TerrainFeature::Shape::Raise, 60, 25);
    }
    TerrainFeature& feature(const char* name, Vec3 at, TerrainFeature::Shape shape, float radius,
                            float height, float falloff = 30) {
        auto& f = object(name, at, land)->addComponent<TerrainFeature>();
        f.shape = shape;
        f.radius = radius;
        f.height = height;
        f.falloff = falloff;
        return f;
    }
    // A path whose control points are the children of a separate route object.
    TerrainPath& path(const char* name, TerrainPath::Kind kind, const std::vector<Vec3>& points,
                      GameObject*& route) {
        route = object((std::string(name) + "Route").c_str(), {});
        for (size_t i = 0; i < points.size(); ++i)
            object(("P" + std::to_string(i)).c_str(), points[i], route);
        GameObject* o = object(name, {}, land);
        o->addComponent<MeshRenderer>();
        auto& p = o->addComponent<TerrainPath>();
        p.kind = kind;
        p.route = route;
        return p;
    }
    void finish() {
        land->setActive(true);
        frames(2);
    }
};

TEST_F(TerrainScene, LandformsRaiseAndLevelTheGround) {
    feature("Yard", {-120, 0, -120}, TerrainFeature::Shape::Level, 25, 5, 20);
    finish();
    // The mound stands its full height above the rolling ground around it.
    EXPECT_GT(gen->heightAt({0, 0, 40}), gen->baseHeight + 25 - gen->amplitude - 0.5f);
    // A levelled yard is flat at its height inside its radius, and blends back outside.
    for (Vec3 p : {Vec3{-120, 0, -120}, Vec3{-105, 0, -125}, Vec3{-130, 0, -110}}) {
        EXPECT_NEAR(gen->heightAt(p), 5, 0.05f) << p.x << "," << p.z;
    }
    EXPECT_GT(gen->heightAt({-120, 0, -170}), 6);
}

TEST_F(TerrainScene, ARoadIsLevelAcrossAndItsRibbonAndRouteLieOnTheSurface) {
    GameObject* route = nullptr;
    // Over a broad rise rather than the steep mound: a climb a vehicle can drive.
    land->find("Mound")->getComponent<TerrainFeature>()->radius = 120;
    TerrainPath& road =
        path("Road", TerrainPath::Kind::Road, {{-150, 0, -100}, {0, 0, 20}, {150, 0, 140}}, route);
    finish();

    const Polyline& line = road.centreLine();
    ASSERT_FALSE(line.empty());
    for (float s = 10; s < line.length() - 10; s += 17) {
        Vec3 c = line.pointAt(s);
        Vec3 right = cross(Vec3::up(), line.directionAt(s));
        float h = gen->heightAt(c);
        EXPECT_NEAR(c.y, h + road.lift, 0.02f) << "ribbon off the ground at " << s;
        // Level across the carriageway, even on the mound's flank.
        EXPECT_NEAR(gen->heightAt(c + right * 3.5f), h, 0.15f) << "tilted road at " << s;
        EXPECT_NEAR(gen->heightAt(c - right * 3.5f), h, 0.15f) << "tilted road at " << s;
        EXPECT_LT(gen->clearanceAt(c), 0);
        EXPECT_GT(gen->clearanceAt(c + right * 30.0f), 10);
        // The wheels feel mud on the ribbon, to its edges, and grass beside it.
        EXPECT_EQ(gen->surfaceAt(c), Surface::Mud);
        EXPECT_EQ(gen->surfaceAt(c + right * 3.2f), Surface::Mud);
        EXPECT_EQ(gen->surfaceAt(c + right * 30.0f), Surface::Grass);
        RaycastHit hit;
        ASSERT_TRUE(Physics::raycast(c + Vec3{0, 5, 0}, Vec3{0, -1, 0}, 20, hit));
        EXPECT_EQ(hit.collider->surfaceAt(hit.point), Surface::Mud) << "tile and map differ";
    }
    // The route the autopilot follows sits on the same surface; the drawn ribbon follows it.
    for (size_t i = 0; i < route->childCount(); ++i) {
        Vec3 p = route->child(i)->transform().position();
        EXPECT_NEAR(p.y, gen->heightAt(p), 0.01f);
    }
    const auto* ribbon = land->find("Road")->getComponent<MeshRenderer>();
    EXPECT_EQ(ribbon->mesh, "road");
    EXPECT_EQ(ribbon->points.size(), line.points().size());
}

TEST_F(TerrainScene, ARiverRunsBelowItsBanksAndNeverUphill) {
    GameObject* route = nullptr;
    TerrainPath& river = path("River", TerrainPath::Kind::River,
                              {{-190, 0, 150}, {0, 0, 40}, {190, 0, -150}}, route);
    river.width = 12;
    river.depth = 3;
    river.lift = 1.5f;
    finish();
    const Polyline& water = river.centreLine();
    ASSERT_FALSE(water.empty());
    for (size_t k = 1; k < water.points().size(); ++k) {
        EXPECT_LE(water.points()[k].y, water.points()[k - 1].y + 1e-4f);
    }
    for (float s = 20; s < water.length() - 20; s += 40) {
        Vec3 c = water.pointAt(s);
        Vec3 right = cross(Vec3::up(), water.directionAt(s));
        EXPECT_LT(c.y, gen->heightAt(c + right * 20.0f)) << "water above its bank at " << s;
        EXPECT_GT(c.y, gen->heightAt(c)) << "no water in the bed at " << s;
        EXPECT_EQ(gen->surfaceAt(c), Surface::Water);
    }
}

TEST_F(TerrainScene, TilesAreHeightFieldsOfTheSameSamplesAndTheGroundIsWhereTheyAre) {
    finish();
    int tiles = 0;
    for (size_t i = 0; i < land->childCount(); ++i) {
        GameObject* t = land->child(i);
        if (t->name().rfind("Tile_", 0) != 0) continue;
        ++tiles;
        auto* collider = t->getComponent<TerrainCollider>();
        ASSERT_TRUE(collider && t->getComponent<MeshRenderer>()) << t->name();
        EXPECT_EQ(collider->columns, 21);
        EXPECT_FLOAT_EQ(collider->width, 100);
    }
    EXPECT_EQ(tiles, 16);
    // Tile (2, 2) starts at the centre; the mound's top is in it.
    auto* middle = land->find("Tile_02_02")->getComponent<TerrainCollider>();
    EXPECT_EQ(middle->transform().position(), Vec3(0, 0, 0));
    for (Vec3 p : {Vec3{0, 0, 40}, Vec3{12.5f, 0, 31.2f}, Vec3{47.9f, 0, 3.3f}}) {
        EXPECT_NEAR(middle->heightAt(p.x, p.z), gen->heightAt(p), 0.05f) << p.x << "," << p.z;
    }
    // A body dropped anywhere on the hills comes to rest on the surface heightAt reports.
    for (Vec3 at : {Vec3{3, 0, 41}, Vec3{-77, 0, 12}, Vec3{140, 0, -133}}) {
        at.y = gen->heightAt(at) + 3;  // low enough not to fall through at speed
        GameObject* ball = object("Ball", at);
        sphere(ball, 0.5f);
        body(ball, 5);
        seconds(3);
        Vec3 p = ball->transform().position();
        EXPECT_NEAR(p.y - 0.5f, gen->heightAt(p), 0.12f) << at.x << "," << at.z;
    }
}

// The height of the drawn triangle under local (x, z), found among all of the mesh's triangles.
bool drawnHeight(const MeshData& m, float x, float z, float& y) {
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const Vec3 a = m.vertices[m.indices[t]].position, b = m.vertices[m.indices[t + 1]].position,
                   c = m.vertices[m.indices[t + 2]].position;
        const float det = (b.z - c.z) * (a.x - c.x) + (c.x - b.x) * (a.z - c.z);
        if (std::abs(det) < 1e-9f) continue;
        const float u = ((b.z - c.z) * (x - c.x) + (c.x - b.x) * (z - c.z)) / det;
        const float v = ((c.z - a.z) * (x - c.x) + (a.x - c.x) * (z - c.z)) / det;
        if (u < -1e-5f || v < -1e-5f || u + v > 1 + 1e-5f) continue;
        y = u * a.y + v * b.y + (1 - u - v) * c.y;
        return true;
    }
    return false;
}

// What is drawn is what the wheels meet: at points all over a generated field with a road and
// a river (tile borders and corners among them), the drawn tile's triangles, the collider's
// height, a ray against the physics world and the generator's own height all agree.
TEST_F(TerrainScene, TheDrawnGroundIsTheGroundThatCollides) {
    GameObject* road = nullptr;
    GameObject* river = nullptr;
    path("Road", TerrainPath::Kind::Road, {{-180, 0, -30}, {0, 0, 20}, {180, 0, 0}}, road);
    path("River", TerrainPath::Kind::River, {{-60, 0, -190}, {-40, 0, 190}}, river);
    finish();
    std::vector<Vec3> points = {{0, 0, 0},   {100, 0, -100}, {-100, 0, 0}, {0, 0, 37.5f},
                                {-50, 0, 0}, {-40, 0, 5},    {60, 0, 12}};
    for (int k = 0; k < 60; ++k) {
        points.push_back(
            {-195 + std::fmod(k * 37.3f, 390.0f), 0, -195 + std::fmod(k * 61.7f, 390.0f)});
    }
    for (Vec3 p : points) {
        GameObject* tile = nullptr;
        for (size_t i = 0; i < land->childCount() && !tile; ++i) {
            GameObject* t = land->child(i);
            const Vec3 corner = t->transform().position();
            const auto* c = t->getComponent<TerrainCollider>();
            if (c && p.x >= corner.x && p.z >= corner.z && p.x <= corner.x + c->width &&
                p.z <= corner.z + c->depth) {
                tile = t;
            }
        }
        ASSERT_TRUE(tile) << p.x << "," << p.z;
        const Vec3 local = p - tile->transform().position();
        MeshShape shape;
        ASSERT_TRUE(MeshShape::fromRenderer(*tile->getComponent<MeshRenderer>(), shape));
        float drawn = 0;
        ASSERT_TRUE(drawnHeight(buildMesh(shape), local.x, local.z, drawn)) << p.x << "," << p.z;
        RaycastHit hit;
        ASSERT_TRUE(Physics::raycast({p.x, 500, p.z}, {0, -1, 0}, 1000, hit)) << p.x << "," << p.z;
        const float collider = tile->getComponent<TerrainCollider>()->heightAt(local.x, local.z);
        EXPECT_NEAR(drawn, hit.point.y, 2e-3f) << p.x << "," << p.z;
        EXPECT_NEAR(collider, hit.point.y, 2e-3f) << p.x << "," << p.z;
        EXPECT_NEAR(gen->heightAt(p), hit.point.y, 2e-3f) << p.x << "," << p.z;
    }
}

TEST_F(TerrainScene, ScatteredPropsStandOnTheGroundBesideTheRoadNotOnIt) {
    GameObject* route = nullptr;
    path("Road", TerrainPath::Kind::Road, {{-180, 0, 0}, {180, 0, 10}}, route);
    finish();
    GameObject* trees = object("Trees", {0, 0, 0});
    trees->setActive(false);
    auto& scatter = trees->addComponent<PropScatter>();
    scatter.prefab = "prefabs/content_post.json";
    scatter.count = 30;
    scatter.size = {360, 0, 360};
    scatter.clearance = 6;
    scatter.within = 30;
    scatter.terrain = land;
    trees->setActive(true);
    ASSERT_EQ(trees->childCount(), 30u);
    for (size_t i = 0; i < trees->childCount(); ++i) {
        Vec3 p = trees->child(i)->transform().position();
        EXPECT_NEAR(p.y, gen->heightAt(p), 1e-3f);
        EXPECT_GE(gen->clearanceAt(p), 6 - 0.5f);
        EXPECT_LE(gen->clearanceAt(p), 30 + 0.5f);
    }
}

TEST_F(TerrainScene, BadSettingsAreReportedAndTheRestStillGenerates) {
    gen->tiles = 3;  // does not divide 80 cells
    GameObject* route = nullptr;
    path("Stub", TerrainPath::Kind::Road, {{0, 0, 0}}, route);
    finish();
    EXPECT_TRUE(Log::contains("must divide cells"));
    EXPECT_TRUE(Log::contains("needs two or more points"));
    EXPECT_TRUE(land->find("Tile_00_00"));
    EXPECT_FALSE(land->find("Tile_01_00"));
}

TEST_F(TerrainScene, GroundSnapSetsObjectsDownAtTheirHeightAboveTheGround) {
    finish();
    GameObject* group = object("Group", {});
    group->setActive(false);
    GameObject* marker = object("Marker", {30, 1.5f, 35}, group);
    GameObject* nested = object("Nested", {10, 0, 10}, marker);
    const Vec3 nestedLocal = nested->transform().localPosition();
    GameObject* ramp = object("Ramp", {0, 0, 0}, group);
    ramp->transform().setPosition({0, 0, 15});  // on the mound's south flank, facing it
    auto& snap = group->addComponent<GroundSnap>();
    snap.terrain = land;
    snap.alignToSlope = true;
    group->setActive(true);

    EXPECT_NEAR(marker->transform().position().y, gen->heightAt({30, 0, 35}) + 1.5f, 0.01f);
    // Children mode leaves grandchildren where their parent takes them.
    EXPECT_EQ(nested->transform().localPosition(), nestedLocal);
    // Facing up the slope: nose up, which reads back just under 360.
    float pitch = ramp->transform().eulerAngles().x;
    EXPECT_GT(pitch, 300);
    EXPECT_LT(pitch, 359);
}

}  // namespace
}  // namespace mud::test
