/*
 * Moves an object along a chain of straight legs, measured by distance rather than by point index.
 * start() copies the points and totals up the leg lengths; update() advances one distance, along_,
 * and at() turns it into a position and a heading. The line is read once, so later edits to points
 * or path have no effect, while speed and pause are read as it runs. An empty line_ marks a failed
 * start and makes update() do nothing.
 */
#include "engine/content/line_mover.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/time.h"

namespace mud {

void LineMover::describe(Schema<LineMover>& s) {
    s.field("points", &LineMover::points);
    s.field("path", &LineMover::path);
    s.field("speed", &LineMover::speed);
    s.field("mode", &LineMover::mode,
            {{"Loop", Mode::Loop}, {"PingPong", Mode::PingPong}, {"Once", Mode::Once}});
    s.field("pause", &LineMover::pause);
    s.field("faceTravel", &LineMover::faceTravel);
    s.field("startAt", &LineMover::startAt);
}

void LineMover::start() {
    line_ = points;
    if (line_.empty() && path) {
        for (size_t i = 0; i < path->childCount(); ++i)
            line_.push_back(path->child(i)->transform().position());
    }
    if (line_.size() < 2) {
        Log::error(gameObject().path() + ": LineMover needs two or more points");
        line_.clear();
        return;
    }
    // The leg home becomes part of the length, so wrapping at length_ lands on the first point
    // without a jump.
    if (mode == Mode::Loop) line_.push_back(line_.front());
    lengths_.assign(line_.size(), 0);
    for (size_t i = 1; i < line_.size(); ++i)
        lengths_[i] = lengths_[i - 1] + distance(line_[i - 1], line_[i]);
    length_ = lengths_.back();
    along_ = mode == Mode::Loop ? std::fmod(std::max(startAt, 0.0f), std::max(length_, 1e-3f))
                                : clampf(startAt, 0, length_);
    Vec3 dir;
    transform().setPosition(at(along_, &dir));
    if (faceTravel && dir.sqrLength() > 0) transform().setRotation(Quat::lookRotation(dir));
}

Vec3 LineMover::at(float s, Vec3* direction) const {
    // upper_bound finds the first point beyond s, which ends the current leg: with lengths 0, 10,
    // 30 and s = 15 that is index 2, and t = 5 / 20 = 0.25. The clamp keeps s = length_ on the
    // last leg.
    size_t i = static_cast<size_t>(std::upper_bound(lengths_.begin(), lengths_.end(), s) -
                                   lengths_.begin());
    i = std::clamp<size_t>(i, 1, line_.size() - 1);
    float span = lengths_[i] - lengths_[i - 1];
    float t = span > 0 ? (s - lengths_[i - 1]) / span : 0;
    if (direction) {
        Vec3 d = line_[i] - line_[i - 1];
        d.y = 0;
        *direction = d.normalized();
    }
    return lerp(line_[i - 1], line_[i], clampf(t, 0, 1));
}

void LineMover::update() {
    velocity_ = {};
    if (line_.empty()) return;
    const float dt = Time::deltaTime();
    if (wait_ > 0) {
        wait_ -= dt;
        return;
    }
    float next = along_ + sign_ * speed * dt;
    switch (mode) {
        case Mode::Loop:
            next = std::fmod(next, length_);
            if (next < 0) next += length_;
            break;
        case Mode::Once:
            next = clampf(next, 0, length_);
            break;
        case Mode::PingPong:
            if (next >= length_ || next <= 0) {
                next = clampf(next, 0, length_);
                // Turning round here, before the heading is settled below, leaves the object
                // facing back along the line while it waits.
                sign_ = -sign_;
                wait_ = pause;
            }
            break;
    }
    Vec3 dir;
    Vec3 before = transform().position();
    Vec3 p = at(next, &dir);
    along_ = next;
    if (dt > 0) velocity_ = (p - before) / dt;
    if (sign_ < 0) dir = -dir;
    if (faceTravel && dir.sqrLength() > 0) {
        transform().setPositionAndRotation(p, Quat::lookRotation(dir));
    } else {
        transform().setPosition(p);
    }
}

}  // namespace mud
