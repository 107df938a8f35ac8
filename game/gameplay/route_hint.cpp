/*
 * Finds how far along its route the car has come, then measures the bearing to a point further on.
 * start either gathers the active level's points and leg lengths through findPoints or switches
 * the object off. update then works from points_ and legs_ alone, in the ground plane, so route
 * points that move after start are not followed.
 */
#include "game/gameplay/route_hint.h"

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"
#include "game/state/game_constants.h"

namespace mud::game {
namespace {

Vec3 flat(Vec3 v) {
    return {v.x, 0, v.z};
}

}  // namespace

void RouteHint::describe(Schema<RouteHint>& s) {
    s.field("arrow", &RouteHint::arrow);
    s.field("routes", &RouteHint::routes);
    s.field("levels", &RouteHint::levels);
    s.field("lookAhead", &RouteHint::lookAhead);
}

void RouteHint::start() {
    const int level = GameConstants::activeLevel;
    const bool wanted = std::find(levels.begin(), levels.end(), level) != levels.end();
    if (!arrow) logUnset("arrow");
    // The || skips findPoints on a level that is not listed, so a missing route is reported only
    // where the hint is wanted.
    if (!wanted || !findPoints()) gameObject().setActive(false);
}

bool RouteHint::findPoints() {
    const int level = GameConstants::activeLevel;
    if (level < 1 || level > static_cast<int>(routes.size()) || !routes[level - 1]) {
        logUnset("routes");
        return false;
    }
    points_.clear();
    const GameObject& route = *routes[level - 1];
    for (size_t i = 0; i < route.childCount(); ++i) {
        points_.push_back(flat(route.child(i)->transform().position()));
    }
    legs_.clear();
    for (size_t i = 0; i + 1 < points_.size(); ++i) {
        legs_.push_back((points_[i + 1] - points_[i]).length());
    }
    return points_.size() >= 2;
}

void RouteHint::update() {
    if (points_.size() < 2) return;
    if (!car_ || !car_->activeInHierarchy()) car_ = World::get().findWithTag("Player");
    const GameObject* car = car_.get();
    if (!car) return;
    const Vec3 at = flat(car->transform().position());

    // Where the car is along the route: the nearest point of the nearest leg.
    size_t leg = 0;
    float along = 0, best = INFINITY, walked = 0;
    for (size_t i = 0; i + 1 < points_.size(); ++i) {
        const Vec3 a = points_[i], d = points_[i + 1] - a;
        const float len = legs_[i];
        // Projects the car onto the leg and clamps to its ends: for a leg from (0,0,0) to (0,0,10)
        // and a car at (3,0,4), t is 40 / 100 = 0.4 and the gap is 3. Two equal points make a leg
        // of length 0, which must not be divided by.
        const float t = len > 0 ? std::clamp(dot(at - a, d) / (len * len), 0.0f, 1.0f) : 0.0f;
        const float gap = (a + d * t - at).length();
        if (gap < best) {
            best = gap;
            leg = i;
            along = walked + t * len;
        }
        walked += len;
    }
    // The point lookAhead further on (the route's end when it is nearer).
    float left = along + lookAhead;
    Vec3 target = points_.back();
    walked = 0;
    for (size_t i = 0; i + 1 < points_.size(); ++i) {
        const float len = legs_[i];
        if (i >= leg && walked + len >= left && len > 0) {
            // With legs of 30 and 50, along 10 and lookAhead 40, left is 50: the first leg ends at
            // 30, so the target lies 20 / 50 = 0.4 into the second.
            target = points_[i] + (points_[i + 1] - points_[i]) * ((left - walked) / len);
            break;
        }
        walked += len;
    }

    const Vec3 fwd = flat(car->transform().forward());
    const Vec3 to = target - at;
    // With no direction to measure, the last bearing stays.
    if (fwd.length() < 1e-4f || to.length() < 1e-4f) return;
    // Left-handed, y up: a positive cross product's y is a turn to the right.
    const float sine = cross(fwd, to).y, cosine = dot(fwd, to);
    bearing_ = std::atan2(sine, cosine) * kRad2Deg;
    if (arrow) arrow->rotation = bearing_;
}

}  // namespace mud::game
