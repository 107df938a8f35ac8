/*
 * Walks an object between the children of a path, with num as the shared index of the current
 * target. Each frame update() looks up the target and either steps towards it or, within
 * minDistance, lets nextWaypoint() choose another index; the next step then waits for a later
 * frame.
 */
#include "game/traffic/my_way_point.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "game/state/game_constants.h"

namespace mud::game {

void MyWayPoint::describe(Schema<MyWayPoint>& s) {
    s.field("path", &MyWayPoint::path);
    s.field("waypoints", &MyWayPoint::waypoints);
    s.field("num", &MyWayPoint::num);
    s.field("minDistance", &MyWayPoint::minDistance);
    s.field("speed", &MyWayPoint::speed);
    s.field("rand", &MyWayPoint::rand);
    s.field("reverse", &MyWayPoint::reverse);
    s.field("go", &MyWayPoint::go);
    s.field("gpm", &MyWayPoint::gpm);
    s.method("Move", &MyWayPoint::Move);
}

void MyWayPoint::start() {
    const int children = path ? static_cast<int>(path->childCount()) : 0;
    // With 4 children a reverse walk starts at 3; with none num is -1, which target() rejects.
    num = reverse ? children - 1 : 0;
}

GameObject* MyWayPoint::target() {
    if (!path) {
        unset_.report(*this, "path");
        return nullptr;
    }
    if (num < 0 || num >= static_cast<int>(path->childCount())) {
        unset_.report(*this, "path[" + std::to_string(num) + "]");
        return nullptr;
    }
    return path->child(static_cast<size_t>(num));
}

void MyWayPoint::update() {
    GameObject* waypoint = target();
    if (!waypoint) return;
    const float d = distance(transform().position(), waypoint->transform().position());
    // Checked after the lookup, so a missing path is reported even while stopped.
    if (!go) return;
    if (d > minDistance) {
        Move();
        return;
    }
    nextWaypoint(static_cast<int>(path->childCount()));
}

void MyWayPoint::nextWaypoint(int children) {
    if (rand) {
        // An empty range gives 0: the first waypoint.
        num = Random::range(0, static_cast<int>(waypoints.size()));
    } else if (reverse) {
        // Wraps round: with 4 children, 0 becomes 4 and then 3.
        if (num == 0) num = children;
        num = num - 1;
    } else if (num + 1 == children) {
        Log::info("outside");
        if (gameObject().compareTag("Human")) {
            if (GameConstants::checkGT) {
                Log::info("inside if");
            } else {
                GameConstants::checkGT = true;
                Log::info("inside else");
            }
        }
        // Stops at the last waypoint; setting go again starts from the first.
        go = false;
        num = 0;
    } else {
        num = num + 1;
    }
}

void MyWayPoint::Move() {
    GameObject* waypoint = target();
    if (!waypoint) return;
    // Turn first, as the step follows the object's forward direction.
    transform().lookAt(waypoint->transform().position());
    transform().translate(Vec3::forward() * (speed * Time::deltaTime()));
}

}  // namespace mud::game
