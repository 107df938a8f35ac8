/*
 * Loads the fixture scene with a two-leg road and an arrow added, places the car at chosen spots
 * and checks which way the arrow turns. Each test begins with run(), which picks the level,
 * patches the scene and gets the car driving. The car can then be moved and turned, and the
 * bearing is read once from the picture on screen and once from the component itself.
 */
#include "game/gameplay/route_hint.h"
#include "gameplay_fixture.h"

namespace mud::game::test {
namespace {

// An L-shaped route, 100 m north and then 100 m east, and the hint shown on level 3 only.
class RouteHintTest : public GameplayTest {
protected:
    void run(int level) {
        GameConstants::activeLevel = level;
        GameConstants::ActiveCar1 = true;
        loadPatched([](nlohmann::json& doc) {
            doc["objects"].push_back(nlohmann::json::parse(R"(
                { "id": "route", "name": "Route", "children": [
                    { "name": "P0", "position": [0, 0, 0] },
                    { "name": "P1", "position": [0, 0, 100] },
                    { "name": "P2", "position": [100, 0, 100] } ] })"));
            nlohmann::json hint = nlohmann::json::parse(R"(
                { "name": "Hint", "components": [
                    { "type": "RouteHint", "arrow": "#arrow", "levels": [3] } ],
                  "children": [ { "id": "arrow", "name": "Arrow", "components": [ { "type": "Image" } ] } ] })");
            // Ten entries name the same road, so the result does not depend on which entry the
            // level picks.
            hint["components"][0]["routes"] = std::vector<std::string>(10, "#route");
            doc["objects"].push_back(hint);
        });
        frame();
        drive();
    }
    static float bearingFrom(Vec3 at, float heading) {
        Transform& car = obj("Car1").transform();
        car.setPosition(at);
        car.setEulerAngles({0, heading, 0});
        // The arrow follows the new pose only when a frame runs, so reading it without this step
        // would give the bearing of the previous case.
        frame();
        return obj("Hint/Arrow").getComponent<Image>()->rotation;
    }
};

TEST_F(RouteHintTest, TheArrowPointsAlongTheRoadAhead) {
    run(3);
    const struct {
        const char* where;
        Vec3 at;
        float heading;
        float bearing;
    } cases[] = {
        {"on the straight, facing along it", {0, 1, 10}, 0, 0},
        {"before the corner: the road turns right", {0, 1, 80}, 0, 45},
        {"facing across the road", {0, 1, 10}, 90, -90},
        {"off the road to its left, facing on", {-20, 1, 10}, 0, 26.6f},
    };
    // Positive bearings turn right. The expected angles fit a target 40 m further along the road:
    // from z = 80 that is 20 m to the corner and 20 m past it, at (20, 100), hence 45 degrees.
    // From x = -20, z = 10 it is (0, 50), and atan(20 / 40) is 26.6.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        EXPECT_NEAR(bearingFrom(c.at, c.heading), c.bearing, 2.0f);
        EXPECT_NEAR(obj("Hint").getComponent<RouteHint>()->bearing(), c.bearing, 2.0f);
    }
}

TEST_F(RouteHintTest, LevelsThatReadEasilyShowNoHint) {
    run(5);
    EXPECT_FALSE(active("Hint"));
}

}  // namespace
}  // namespace mud::game::test
