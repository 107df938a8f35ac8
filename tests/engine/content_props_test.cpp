// The content helpers that dress and animate a level: scattered and lined-up props, the town
// grid, movers and linked activation.
#include <algorithm>
#include <cmath>

#include "engine/content/activate_with.h"
#include "engine/content/city_grid.h"
#include "engine/content/line_mover.h"
#include "engine/content/polyline.h"
#include "engine/content/prop_line.h"
#include "engine/content/prop_scatter.h"
#include "engine/core/log.h"
#include "physics_fixture.h"

namespace mud::test {
namespace {

constexpr const char* kPost = "prefabs/content_post.json";

using ContentProps = PhysicsScene;

// Leaves out height, because the spacing and clearance rules checked with it are meant on the
// ground plane.
float flatDistance(Vec3 a, Vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// World positions in child order, so comparing two of these lists also compares the order in which
// the copies were made.
std::vector<Vec3> childPositions(const GameObject& o) {
    std::vector<Vec3> out;
    for (size_t i = 0; i < o.childCount(); ++i) out.push_back(o.child(i)->transform().position());
    return out;
}

TEST(ContentPolyline, MeasuresAndFindsProgressWithoutJumpingAhead) {
    // Out along x, back along a parallel line 4 m away: both legs pass (10, 0, 0) closely.
    Polyline line = Polyline::straight({{0, 0, 0}, {20, 0, 0}, {20, 0, 4}, {0, 0, 4}});
    EXPECT_FLOAT_EQ(line.length(), 44);
    // The legs are 20, 4 and 20 m long. 22 m is therefore 2 m up the short side, and 30 m is 6 m
    // into the way back, which runs towards -x.
    EXPECT_EQ(line.pointAt(22), Vec3(20, 0, 2));
    EXPECT_EQ(line.directionAt(30), Vec3(-1, 0, 0));
    Vec3 nearSecondLeg{10, 0, 2.5f};
    // The way back is 1.5 m from this point and the way out 2.5 m, so a search of the whole line
    // picks the way back, at 24 + 10 = 34 m.
    EXPECT_NEAR(line.nearest(nearSecondLeg).along, 34, 1e-3f);
    EXPECT_NEAR(line.nearestFrom(nearSecondLeg, 8, 6).along, 10, 1e-3f);  // still on the way out
    // The smoothed line passes through its control points.
    Polyline curve = Polyline::smooth({{0, 0, 0}, {30, 0, 10}, {60, 0, 0}}, 2);
    EXPECT_LT(curve.nearest({30, 0, 10}).distance, 1e-3f);
}

TEST_F(ContentProps, ScatterIsRepeatableSpacedAndClearOfItsKeepOuts) {
    auto scatterAt = [&](const char* name, int seed) {
        GameObject* o = object(name, {0, 0, 0});
        // Kept inactive while it is set up, so that the component starts with all its settings in
        // place. The other prop tests below do the same.
        o->setActive(false);
        auto& s = o->addComponent<PropScatter>();
        s.prefab = kPost;
        s.count = 40;
        s.seed = seed;
        s.size = {60, 0, 60};
        s.spacing = 5;
        s.keepOut = {object("Barn", {0, 0, 0})};
        s.keepOutRadius = 12;
        o->setActive(true);
        return o;
    };
    // The same seed at the same origin must give the same layout, and another seed a different
    // one. A and B therefore cover the same spots, which also shows that spacing applies within
    // one scatter and not between two.
    GameObject* a = scatterAt("A", 3);
    GameObject* b = scatterAt("B", 3);
    GameObject* c = scatterAt("C", 4);
    auto pa = childPositions(*a), pb = childPositions(*b), pc = childPositions(*c);
    ASSERT_EQ(pa.size(), 40u);
    EXPECT_EQ(pa, pb);
    EXPECT_NE(pa, pc);
    for (size_t i = 0; i < pa.size(); ++i) {
        EXPECT_GE(flatDistance(pa[i], {0, 0, 0}), 12);
        // The area is centred on the object, so a size of 60 reaches 30 to either side.
        EXPECT_LE(std::fabs(pa[i].x), 30);
        // Each pair is compared once, with the later copy against the earlier ones.
        for (size_t j = 0; j < i; ++j) EXPECT_GE(flatDistance(pa[i], pa[j]), 5);
    }
    EXPECT_EQ(a->child(0)->name(), "Post_000");
}

TEST_F(ContentProps, ScatterAndLineWithoutAPrefabSayWhyAndAddNothing) {
    GameObject* o = object("Empty", {});
    o->setActive(false);
    o->addComponent<PropScatter>();
    // This component has neither a path nor a prefab that can be found; the message expected from
    // it is the one about the path.
    o->addComponent<PropLine>().prefab = "prefabs/missing.json";
    o->setActive(true);
    EXPECT_TRUE(Log::contains("PropScatter.prefab is not set"));
    EXPECT_TRUE(Log::contains("no line to follow"));
    EXPECT_EQ(o->childCount(), 0u);
}

TEST_F(ContentProps, LinePlacesCopiesAlongItsPathFacingTheWayAndOffsetToTheRight) {
    GameObject* path = object("Path", {});
    object("A", {0, 0, 0}, path);
    object("B", {0, 0, 20}, path);
    // Lifted to 0.5 while the path's points lie at 0, so the height check below can tell the two
    // apart.
    GameObject* o = object("Fence", {0, 0.5f, 0});
    o->setActive(false);
    auto& line = o->addComponent<PropLine>();
    line.prefab = kPost;
    line.path = path;
    line.spacing = 5;
    line.offset = 3;
    o->setActive(true);
    auto at = childPositions(*o);
    // 20 m at a spacing of 5 gives four gaps and so five copies, with one at both ends.
    ASSERT_EQ(at.size(), 5u);  // 0, 5, 10, 15 and 20 m
    for (size_t i = 0; i < at.size(); ++i) {
        EXPECT_NEAR(at[i].x, 3, 1e-3f);  // right of travel along +z is +x
        EXPECT_NEAR(at[i].z, 5.0f * i, 1e-3f);
        EXPECT_NEAR(at[i].y, 0.5f, 1e-3f);  // no terrain: the line's own height
        EXPECT_NEAR(o->child(i)->transform().eulerAngles().y, 0, 1e-3f);
    }
}

TEST_F(ContentProps, CityGridLaysStreetsBlocksAndKeepsOpenBlocksAndClearSpotsFree) {
    GameObject* start =
        object("Start", {-37, 0, -37});  // on street 0 of a 2 x 2 town? no: a block centre
    GameObject* town = object("Town", {});
    town->setActive(false);
    auto& grid = town->addComponent<CityGrid>();
    grid.blocksX = grid.blocksZ = 2;
    grid.lampPrefab = kPost;
    grid.parkedCarPrefabs = {kPost};
    // A chance of 1 takes luck out of it, so there are enough cars for the checks below to mean
    // something.
    grid.parkedCarChance = 1;
    grid.openBlocks = {{1, 1}};
    grid.keepClear = {start};
    grid.keepClearRadius = 14;
    town->setActive(true);

    // Two blocks of 74 m centred on the town put the street lines at -74, 0 and 74, and the block
    // centres at -37 and 37.
    EXPECT_FLOAT_EQ(grid.streetLineX(0), -74);
    EXPECT_FLOAT_EQ(grid.streetLineX(1), 0);
    ASSERT_TRUE(town->find("Ground"));
    GameObject* open = town->find("Block_01_01");
    GameObject* built = town->find("Block_00_00");
    ASSERT_TRUE(open && built);
    auto houses = [](GameObject* b) {
        int n = 0;
        // A prefix test: searching backwards from position 0 can match only at the very start of
        // the name. The result counts as 0 or 1.
        for (size_t i = 0; i < b->childCount(); ++i)
            n += b->child(i)->name().rfind("Building", 0) == 0;
        return n;
    };
    EXPECT_EQ(houses(open), 0);
    EXPECT_GT(houses(built), 0);
    EXPECT_TRUE(built->find("Building_00_00")->getComponent<BoxCollider>());
    // Every lamp and parked car stays clear of the kept spot, and every car is on a street.
    GameObject* parked = town->find("ParkedCars");
    ASSERT_TRUE(parked);
    // Makes sure that the loop below has cars to check and cannot pass on an empty list.
    EXPECT_GT(parked->childCount(), 10u);
    for (Vec3 p : childPositions(*parked)) {
        EXPECT_GE(flatDistance(p, start->transform().position()), 14);
        float toStreetX = std::min({std::fabs(p.x + 74), std::fabs(p.x), std::fabs(p.x - 74)});
        float toStreetZ = std::min({std::fabs(p.z + 74), std::fabs(p.z), std::fabs(p.z - 74)});
        // A car needs to be near a street line in one direction only, since along its own street
        // it may stand anywhere. Hence the smaller of the two distances is held against half the
        // street's width.
        EXPECT_LT(std::min(toStreetX, toStreetZ), grid.streetWidth * 0.5f);
    }
}

TEST_F(ContentProps, MoversLoopBounceOrStopAtTheEnd) {
    struct Case {
        LineMover::Mode mode;
        float afterSeconds;
        Vec3 expected;
    };
    // 10 m legs at 5 m/s: (0,0,0) -> (10,0,0) -> (10,0,10).
    const Case cases[] = {
        {LineMover::Mode::Once, 3, {10, 0, 5}},
        {LineMover::Mode::Once, 10, {10, 0, 10}},
        {LineMover::Mode::PingPong, 5, {10, 0, 5}},  // 25 m: out 20, back 5
        {LineMover::Mode::Loop,
         7,
         {35 - 20 - std::sqrt(200.0f), 0, 0}},  // round the closed loop once
    };
    for (const Case& c : cases) {
        // Clears away the previous case's van so that each run begins with a new world.
        World::get().reset();
        GameObject* o = object("Van", {});
        auto& m = o->addComponent<LineMover>();
        m.points = {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}};
        m.speed = 5;
        m.mode = c.mode;
        seconds(c.afterSeconds);
        // At 5 m/s, 3 s make 15 m, which is 5 m into the second leg, while 10 s would make 50 m
        // and so must stop at the end of the 20 m line. The closed loop is about 34.14 m round, so
        // 35 m ends about 0.86 m into the first leg again. The 0.2 m tolerance stands for 0.04 s
        // of travel.
        EXPECT_NEAR(distance(o->transform().position(), c.expected), 0, 0.2f)
            << static_cast<int>(c.mode) << " at " << c.afterSeconds;
    }
    // It faces its way: heading 90 on the first leg of a fresh run.
    World::get().reset();
    GameObject* o = object("Van", {});
    auto& m = o->addComponent<LineMover>();
    m.points = {{0, 0, 0}, {10, 0, 0}};
    seconds(0.5f);
    EXPECT_NEAR(o->transform().eulerAngles().y, 90, 0.5f);
    // The speed keeps its default in this run, so the velocity is compared with the field and not
    // with a number.
    EXPECT_NEAR(m.velocity().x, m.speed, 0.1f);
}

TEST_F(ContentProps, LinkedObjectsFollowTheirSwitch) {
    GameObject* button = object("WaterButton", {});
    button->setActive(false);
    GameObject* level = object("Level", {});
    level->setActive(false);
    // The button is not a child of the level, so activating the level cannot reach it through the
    // hierarchy; only the link can switch it.
    object("Link", {}, level)->addComponent<ActivateWith>().targets = {button};
    level->setActive(true);
    EXPECT_TRUE(button->activeSelf());
    level->setActive(false);
    // The link works both ways: switching the level off must also clear the button's own active
    // flag.
    EXPECT_FALSE(button->activeSelf());
}

}  // namespace
}  // namespace mud::test
