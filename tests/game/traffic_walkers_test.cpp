/*
 * Checks the waypoint walker in its forward, backward and random modes, and the two scripts that
 * keep traffic and trams upright. The scenes are built in code: path() makes a parent whose
 * children are the waypoints in order, and walker() attaches a configured component before its
 * first frame. Tests then step frames and follow num, the current target, go, which is cleared at
 * the end of a forward path, and the log. Finishing also feeds the shared flag checkGT when the
 * walker is tagged "Human".
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/core/log.h"
#include "game/machines_support.h"
#include "game/traffic/my_way_point.h"
#include "game/traffic/straight_traffic.h"
#include "game/traffic/straight_tram.h"

namespace mud::test {
namespace {

using game::GameConstants;
using game::MyWayPoint;

class TrafficWalkers : public ::testing::Test {
protected:
    void SetUp() override { resetMachines(); }

    static GameObject* path(const std::vector<Vec3>& points) {
        GameObject* p = World::get().createObject("Path");
        for (size_t i = 0; i < points.size(); ++i) {
            World::get()
                .createObject("WP" + std::to_string(i), p)
                ->transform()
                .setPosition(points[i]);
        }
        return p;
    }
    // The default speed of 6 is 0.1 units per frame. Tests that walk forward use a radius of at
    // least that, so a step cannot carry the walker over a waypoint unnoticed.
    static MyWayPoint& walker(GameObject* along, Vec3 at, float minDistance, float speed = 6,
                              const char* tag = "Animal") {
        GameObject* o = World::get().createObject("Walker");
        o->setTag(tag);
        o->transform().setPosition(at);
        auto& w = o->addComponent<MyWayPoint>();
        w.path = along;
        w.minDistance = minDistance;
        w.speed = speed;
        return w;
    }
    // The waypoints the walker heads for, in order, over `seconds`.
    static std::vector<int> targets(MyWayPoint& w, float seconds) {
        std::vector<int> seen;
        const int n = static_cast<int>(std::lround(seconds * 60));
        for (int i = 0; i < n; ++i) {
            frames(1);
            // Repeats are folded together, so choosing the same waypoint twice in a row would not
            // show here.
            if (seen.empty() || seen.back() != w.num) seen.push_back(w.num);
        }
        return seen;
    }
    static Vec3 at(const MyWayPoint& w) { return w.transform().position(); }
};

TEST_F(TrafficWalkers, ForwardWalkerWalksThePathOnceAndStopsAtTheLast) {
    MyWayPoint& w = walker(path({{0, 0, 5}, {5, 0, 5}, {5, 0, 10}}), {0, 0, 0}, 0.2f);
    // The path is 15 units long, about 2.5 s at this speed, so 6 s is ample. The final 0 is num
    // being set back as the walker stops.
    EXPECT_EQ(targets(w, 6), (std::vector<int>{0, 1, 2, 0}));
    EXPECT_FALSE(w.go);
    // It stops on entering the radius and not on the point itself; the small extra allows for
    // rounding.
    EXPECT_LT(distance(at(w), {5, 0, 10}), 0.2f + 1e-4f);
    const Vec3 stopped = at(w);
    frames(60);
    EXPECT_EQ(at(w), stopped);
    // The finish is logged once, although many frames have run since.
    EXPECT_EQ(Log::countContaining("outside"), 1u);
    EXPECT_FALSE(Log::contains("inside"));  // not tagged "Human"
    EXPECT_FALSE(GameConstants::checkGT);
}

TEST_F(TrafficWalkers, AOneChildPathIsWalkedToAndEndedThere) {
    MyWayPoint& w = walker(path({{3, 0, 4}}), {0, 0, 0}, 0.1f);
    // The waypoint is 5 units away, under a second of walking, and two seconds are given.
    frames(120);
    EXPECT_FALSE(w.go);
    EXPECT_EQ(w.num, 0);
    EXPECT_LT(distance(at(w), {3, 0, 4}), 0.1f + 1e-4f);
}

TEST_F(TrafficWalkers, ADistanceEqualToTheRadiusCountsAsArrived) {
    struct Case {
        float radius;
        bool arrives;
    };
    for (const Case& c : {Case{2.0f, true}, Case{1.999f, false}}) {
        SetUp();
        // The second waypoint lets an arrival show as num going to 1; on a path of one it would
        // end the walk with num still 0.
        MyWayPoint& w = walker(path({{0, 0, 2}, {0, 0, 9}}), {0, 0, 0}, c.radius);
        frames(1);
        EXPECT_EQ(w.num, c.arrives ? 1 : 0) << c.radius;
        // Arriving is a frame of its own: the walker does not move in it.
        EXPECT_EQ(at(w) == Vec3(0, 0, 0), c.arrives) << c.radius;
    }
}

TEST_F(TrafficWalkers, BackwardWalkerStartsAtTheEndAndLoopsFromZeroToTheLast) {
    MyWayPoint& w = walker(path({{0, 0, 0}, {4, 0, 0}, {8, 0, 0}}), {8, 0, 0}, 0.2f, 10);
    w.reverse = true;
    // It stands on the last waypoint, so the first frame already counts as an arrival and moves
    // the target to 1. A round covers 16 units, about 1.6 s at speed 10, so 3.5 s shows two rounds
    // and the start of a third.
    EXPECT_EQ(targets(w, 3.5f), (std::vector<int>{1, 0, 2, 1, 0, 2, 1}));
    EXPECT_TRUE(w.go);
    EXPECT_FALSE(Log::contains("outside"));
}

TEST_F(TrafficWalkers, RandomWalkerPicksAnyIndexBelowTheWaypointCount) {
    // A radius that covers every waypoint: each frame is an arrival and a new pick.
    MyWayPoint& w = walker(path({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}), {0, 0, 0}, 100);
    w.rand = true;
    // Three entries against four children: the range comes from this list's length and not from
    // the path, so 3 must never be picked. The entries themselves may be null.
    w.waypoints = {nullptr, nullptr, nullptr};
    std::set<int> picked;
    bool repeated = false;
    for (int i = 0; i < 300; ++i) {
        const int before = w.num;
        frames(1);
        picked.insert(w.num);
        // The first frame is skipped because num then still holds its starting value and not an
        // earlier pick.
        repeated = repeated || (i > 0 && w.num == before);
    }
    EXPECT_EQ(picked, (std::set<int>{0, 1, 2}));
    EXPECT_TRUE(repeated);

    // With nothing to choose from, the pick must settle on 0.
    w.waypoints.clear();
    for (int i = 0; i < 20; ++i) {
        frames(1);
        EXPECT_EQ(w.num, 0);
    }
}

TEST_F(TrafficWalkers, TheFirstHumanToFinishSetsCheckGTAndLaterOnesOnlyLog) {
    struct Step {
        const char* tag;
        std::vector<std::string> lines;
    };
    // The rows share one world with no reset between them, so their order matters: the second sets
    // checkGT and the third finds it set.
    const Step steps[] = {
        {"Animal", {"outside"}},
        {"Human", {"outside", "inside else"}},
        {"Human", {"outside", "inside if"}},
    };
    for (const Step& s : steps) {
        const size_t from = Log::count();
        // Starts 1 unit from the only waypoint with a radius of 1.5, so it finishes in its first
        // frame.
        walker(path({{0, 0, 1}}), {0, 0, 0}, 1.5f, 6, s.tag);
        frames(1);
        std::vector<std::string> lines;
        for (size_t i = from; i < Log::count(); ++i) lines.push_back(Log::lines()[i].text);
        EXPECT_EQ(lines, s.lines) << s.tag;
        // Holds for the first row only because no human has finished before it.
        EXPECT_EQ(GameConstants::checkGT, std::string(s.tag) == "Human");
    }
}

TEST_F(TrafficWalkers, MoveLooksAtTheWaypointPitchIncludedAndStepsBySpeedTimesFrameTime) {
    MyWayPoint& w = walker(path({{0, 10, 10}}), {0, 0, 0}, 0.1f, 6);
    frames(1);
    const Vec3 dir = Vec3{0, 10, 10}.normalized();
    // One frame moves it 0.1 units along the slope, to about (0, 0.071, 0.071).
    EXPECT_NEAR(distance(at(w), dir * (6 / 60.f)), 0, 1e-4f);
    // A dot product of 1 means that the forward axis points up the slope too, not just along the
    // ground.
    EXPECT_NEAR(dot(w.transform().forward(), dir), 1, 1e-5f);

    Time::setTimeScale(0);  // frozen: turned, but not moved
    const Vec3 before = at(w);
    frames(5);
    EXPECT_EQ(at(w), before);
}

TEST_F(TrafficWalkers, AWalkerThatIsNotGoingStaysPutAndAMissingPathIsReportedOnce) {
    MyWayPoint& still = walker(path({{0, 0, 5}}), {0, 0, 0}, 0.1f);
    // Has a path and a target out of reach of its radius, so only this flag keeps it in place.
    still.go = false;
    MyWayPoint& lost = walker(nullptr, {1, 0, 0}, 0.1f);
    frames(30);
    EXPECT_EQ(at(still), Vec3(0, 0, 0));
    EXPECT_EQ(at(lost), Vec3(1, 0, 0));
    EXPECT_EQ(Log::countContaining("MyWayPoint.path is not set"), 1u);
}

TEST_F(TrafficWalkers, TrafficIsSetUprightOnItsHeadingAndTheTramHeldOnItsLine) {
    struct Case {
        Vec3 knocked;
        float heading;
    };
    // The heading is the y of the knocked pose: {12, 37, -8} must become {0, 37, 0}. The 350 row
    // checks that a heading just short of a full turn survives.
    const Case cases[] = {{{12, 37, -8}, 37}, {{-20, 350, 15}, 350}, {{0, 200, 0}, 200}};
    for (const Case& c : cases) {
        GameObject* car = World::get().createObject("Car");
        car->addComponent<game::StraightTraffic>();
        GameObject* tram = World::get().createObject("Tram");
        tram->addComponent<game::StraightTram>();
        car->transform().setPosition({3, 0, 4});
        car->transform().setLocalEulerAngles(c.knocked);
        tram->transform().setLocalEulerAngles(c.knocked);
        frames(1);
        EXPECT_LT(angleDiff(car->transform().localRotation(), Quat::euler(0, c.heading, 0)), 0.01f);
        EXPECT_EQ(car->transform().position(), Vec3(3, 0, 4));  // upright, not moved
        // The tram ignores the heading it was knocked to and faces 90 in each case.
        EXPECT_LT(angleDiff(tram->transform().localRotation(), Quat::euler(0, 90, 0)), 0.01f);
    }
}

}  // namespace
}  // namespace mud::test
