/*
 * Plays a level by itself: it follows the level's Route, slows for bends and hazards, sprays
 * fires, closes message boxes and frees a stuck car. Each driving update lowers a wanted speed
 * through several limits, picks a point to aim at, turns both into a Controls value and writes
 * that to the virtual axes. prepare() has to succeed first, because the later steps use car_,
 * controller_ and route_ unchecked. along_, the progress in metres, is refreshed before the speed
 * and steering that read it. release() zeroes the axes on finishing, on a pause and on disabling,
 * so that no pedal stays held.
 */
#include "game/autopilot/autopilot.h"

#include <algorithm>
#include <cmath>

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics.h"
#include "engine/ui/widgets.h"
#include "engine/vehicle/car_controller.h"
#include "engine/vehicle/mobile_controls.h"
#include "game/gameplay/dialog_script.h"
#include "game/gameplay/game_play_manager.h"
#include "game/gameplay/level_manager.h"
#include "game/machines/my_particle_system.h"
#include "game/state/game_constants.h"

namespace mud::game {
namespace {

using GC = GameConstants;

constexpr const char* kWaterAxis = "Water";
constexpr float kScanInterval = 0.1f;
constexpr float kFireNoticeRange = 70.0f;
constexpr float kFireNoticeAngle = 55.0f;  // degrees either side of straight ahead
constexpr float kSprayRange = 20.0f;
constexpr float kSprayAngle = 12.0f;
constexpr float kFireCrawl = 2.0f;
constexpr float kSprayStopGap = 13.0f;  // a crawl this far from the near side of a fire
constexpr float kFireAimAngle = 20.0f;
constexpr float kFireAimRange = 30.0f;
constexpr float kHalfWidth = 1.2f;  // the widest vehicle's half width
constexpr float kCorridorMargin = 1.0f;
constexpr float kMaxOffset = 3.4f;  // how far off the centre line a detour may go
constexpr float kStuckSpeed = 0.6f;
constexpr float kStuckAfter = 3.0f;
constexpr float kReverseFor = 1.6f;
// Height of the car's up vector: below 0.35 it leans more than about 70 degrees.
constexpr float kFlippedUp = 0.35f;
constexpr int kReversesBeforeReset = 2;

// Distances and headings are compared on the ground plane, so slopes and differences in height do
// not count.
Vec3 flat(Vec3 v) {
    return {v.x, 0, v.z};
}

// Half the longer side of the fire's box: from its centre to its near side, roughly.
float fireReach(const MyParticleSystem& f) {
    auto* box = f.gameObject().getComponent<BoxCollider>();
    if (!box) return 1.0f;
    Vec3 s = scale(box->size, f.transform().lossyScale());
    return std::max(s.x, s.z) * 0.5f;
}

Button* firstButton(GameObject& o) {
    for (Button* b : o.getComponentsInChildren<Button>()) {
        if (b->interactable) return b;
    }
    return nullptr;
}

}  // namespace

void Autopilot::describe(Schema<Autopilot>& s) {
    s.field("gpm", &Autopilot::gpm);
    s.field("cruiseSpeed", &Autopilot::cruiseSpeed);
    s.field("cornerGrip", &Autopilot::cornerGrip);
    s.field("brakingRate", &Autopilot::brakingRate);
    s.field("dialogPause", &Autopilot::dialogPause);
}

std::string Autopilot::modeName() const {
    switch (mode_) {
        case Mode::Waiting:
            return "waiting";
        case Mode::Driving:
            return "driving";
        case Mode::Yielding:
            return "yielding";
        case Mode::Spraying:
            return "spraying";
        case Mode::Reversing:
            return "reversing";
        case Mode::Finished:
            return "finished";
    }
    return "?";
}

void Autopilot::start() {
    prepare();
}

void Autopilot::onDisable() {
    release();
}

// Runs on every update but does its work only until it first succeeds. It keeps retrying while the
// manager, player or level list is not there, whereas a level without a usable route, or a player
// without a controller, ends the autopilot.
bool Autopilot::prepare() {
    if (!route_.empty() && car_ && controller_) return true;
    if (!gpm) gpm = World::get().findObjectOfType<GamePlayManager>();
    if (!gpm || !gpm->player || !gpm->lm) return false;
    car_ = gpm->player;
    controller_ = car_->getComponent<CarController>();
    const int level = GC::activeLevel;
    if (level < 1 || level > static_cast<int>(gpm->lm->levels.size())) return false;
    // Levels are numbered from 1, the list from 0.
    GameObject* content = gpm->lm->levels[static_cast<size_t>(level - 1)].get();
    GameObject* route = content ? content->find("Route") : nullptr;
    if (!route || route->childCount() < 2 || !controller_) {
        Log::error("Autopilot: level " + std::to_string(level) + " has no Route to follow");
        mode_ = Mode::Finished;
        return false;
    }
    std::vector<Vec3> points;
    for (size_t i = 0; i < route->childCount(); ++i)
        points.push_back(route->child(i)->transform().position());
    route_ = Polyline::smooth(points);
    if (controller_->wheels.size() >= 4 && controller_->wheels[0] && controller_->wheels[2]) {
        // Wheels 0 and 2 give the wheelbase that steerTowards uses; the floor of 1.5 m keeps a
        // zero or negative difference from cancelling or reversing the steering.
        wheelBase_ = std::max(controller_->wheels[0]->transform().localPosition().z -
                                  controller_->wheels[2]->transform().localPosition().z,
                              1.5f);
    }
    // The whole route is searched this once, since the car may start anywhere along it.
    along_ = route_.nearest(car_->transform().position()).along;
    return true;
}

void Autopilot::update() {
    if (mode_ == Mode::Finished) return;
    if (!gpm || !prepare()) return;
    if (GC::isLevelComplete || (gpm->levelFailPanel && gpm->levelFailPanel->activeInHierarchy())) {
        mode_ = Mode::Finished;
        release();
        return;
    }
    // Has to come before the pause check below, which returns while a message is open; after it,
    // the box would never be closed.
    dismissMessages();
    if (Time::timeScale() == 0 ||
        (gpm->dialogScript && gpm->dialogScript->gameObject().activeInHierarchy())) {
        release();
        return;
    }
    if (!controlsSwitched_) {
        controlsSwitched_ = true;
        // The on-screen wheel writes the steer axis on every update and would compete with
        // apply(), so the controls button is clicked once unless the arrows are already chosen.
        if (MobileControls::mode != MobileControls::Mode::TouchButtons && gpm->changeControlsBtn) {
            if (Button* b = gpm->changeControlsBtn->getComponent<Button>()) b->click();
        }
    }

    const float dt = Time::deltaTime();
    Transform& car = car_->transform();
    const Vec3 pos = car.position();
    const float speed = controller_->speed();
    // Searches from 5 m behind the last progress instead of the whole route, so that where the
    // route passes close to itself the car is not matched to another stretch.
    along_ = route_.nearestFrom(pos, along_ - 5, 60).along;
    scanClock_ -= dt;
    if (scanClock_ <= 0) {
        // Passes the time really elapsed since the last scan: a clock that has run 0.02 s over
        // gives 0.12 s, not 0.1.
        scan_.scan(car_.get(), kScanInterval - scanClock_);
        // Fires are switched on as the level goes, like the hazards: looked for as seldom.
        if (++scansSinceFireWalk_ >= HazardScan::kScansPerWalk) {
            scansSinceFireWalk_ = 0;
            // The walk over all components is skipped unless some were added since the last one;
            // fires that have gone or burnt out are passed over in fireAhead.
            if (firesWalkedAt_ != World::get().componentsAdded()) {
                firesWalkedAt_ = World::get().componentsAdded();
                fires_.clear();
                World::get().forEachComponent([&](Component& c) {
                    if (auto* f = asComponent<MyParticleSystem>(&c)) fires_.emplace_back(f);
                });
            }
        }
        scanClock_ = kScanInterval;
    }

    Controls c;
    float wanted = speedLimit(speed);
    // Looks further ahead the faster it goes: 9.5 m at 10 m/s, held between 6 and 14. Too short a
    // look makes the steering weave, too long a one cuts corners.
    const float look = clampf(4.0f + 0.55f * std::fabs(speed), 6.0f, 14.0f);
    const float targetAt = along_ + look;
    Vec3 target = route_.pointAt(targetAt) +
                  cross(Vec3::up(), route_.directionAt(targetAt)) * avoidanceOffset();
    mode_ = Mode::Driving;

    float fireDistance = 0;
    if (MyParticleSystem* fire = fireAhead(fireDistance)) {
        // The route leads up to each fire; only the last few degrees are steered by eye.
        Vec3 to = flat(fire->transform().position() - pos);
        float off =
            std::acos(clampf(dot(to.normalized(), flat(car.forward()).normalized()), -1, 1)) *
            kRad2Deg;
        if (off < kFireAimAngle && fireDistance < kFireAimRange)
            target = fire->transform().position();
        // Plan to be down to a crawl when the near side of the fire is kSprayStopGap away.
        const float gap = std::max(fireDistance - fireReach(*fire) - kSprayStopGap, 0.0f);
        // From v^2 = 2ad: with a brakingRate of 4 and a gap of 8 m the limit is 8 m/s. The crawl
        // keeps the car creeping closer until fireInSights lets it stop and spray.
        wanted = std::min(wanted, std::max(std::sqrt(2 * brakingRate * gap), kFireCrawl));
        if (fireInSights(*fire)) {
            mode_ = Mode::Spraying;
            wanted = 0;
            c.water = true;
        }
    }
    const float yieldAt = yieldDistance(speed);
    if (yieldAt >= 0) {
        mode_ = Mode::Yielding;
        // 10 m of gap allows 2 m/s, and 6 m or less means stop. Only the mode changes from
        // Spraying here; c.water stays on if it was set.
        wanted = std::min(wanted, std::max(0.0f, (yieldAt - 6.0f) * 0.5f));
    }
    // speedLimit still allows some speed at the route's end, as it plans to stop 4 m beyond, so
    // the last metre is held here.
    if (along_ >= route_.length() - 1.0f && mode_ == Mode::Driving) wanted = 0;

    c.steer = steerTowards(target);
    if (wanted <= 0.05f) {
        c.brake = speed > 0.4f ? 1.0f : 0.0f;  // held at a standstill it would reverse
        c.handbrake = speed <= 0.4f;
    } else if (speed < wanted) {
        // 1 m/s too slow gives 0.75 of the throttle. Up to 1 m/s too fast the car coasts, so
        // throttle and brake do not alternate around the wanted speed.
        c.accelerate = clampf(0.35f + (wanted - speed) * 0.4f, 0, 1);
    } else if (speed > wanted + 1.0f) {
        c.brake = clampf((speed - wanted) * 0.4f, 0.15f, 1);
    }

    // Needs the final wanted speed: a car standing still on purpose, to spray or to yield, must
    // not count as stalled.
    watchForStuck(speed, wanted, dt);
    if (mode_ == Mode::Reversing || reverseTime_ > 0) {
        mode_ = Mode::Reversing;
        c = Controls{};
        c.brake = 1;  // from a standstill the brake pedal backs the vehicle up
        // Steering is mirrored when backing up, so the nose still swings towards the target.
        c.steer = -steerTowards(target);
    }
    apply(c);
}

void Autopilot::dismissMessages() {
    GameObject* box = gpm->dialogScript ? &gpm->dialogScript->gameObject() : nullptr;
    if (!box || !box->activeInHierarchy()) {
        messageShownAt_ = -1;
        return;
    }
    // Real time, because the game clock may stand still while a message is open.
    const float now = static_cast<float>(Time::realtimeSinceStartup());
    if (messageShownAt_ < 0) messageShownAt_ = now;
    if (now - messageShownAt_ < dialogPause) return;
    if (Button* ok = firstButton(*box)) ok->click();
    // Restarts the wait, so a following message is also shown for dialogPause before it is closed.
    messageShownAt_ = -1;
}

float Autopilot::speedLimit(float speed) const {
    float limit = cruiseSpeed;
    // Braking distance at the current speed plus 20 m: 30 m at 10 m/s with a brakingRate of 5.
    // Bends further off can wait for a later update.
    const float horizon = speed * speed / (2 * brakingRate) + 20.0f;
    constexpr float kStep = 4.0f, kSpan = 6.0f;
    for (float s = along_; s < along_ + horizon && s < route_.length(); s += kStep) {
        Vec3 a = route_.directionAt(s - kSpan * 0.5f), b = route_.directionAt(s + kSpan * 0.5f);
        float turn = std::acos(clampf(dot(a, b), -1, 1));  // radians over kSpan metres
        float curvature = turn / kSpan;
        // Nearly straight, a radius above 10 km; skipping it also avoids dividing by zero below.
        if (curvature < 1e-4f) continue;
        // A turn of 0.3 rad over the 6 m is a curvature of 0.05, a 20 m radius; a cornerGrip of 5
        // then allows 10 m/s.
        float v = std::sqrt(cornerGrip / curvature);
        // The speed allowed now that can still be braked down to v at the bend: for 10 m/s there,
        // 30 m ahead and a brakingRate of 5, it is 20 m/s.
        float reach = std::sqrt(v * v + 2 * brakingRate * std::max(s - along_, 0.0f));
        limit = std::min(limit, reach);
    }
    const float toEnd = route_.length() - along_;
    limit = std::min(limit, std::sqrt(2 * brakingRate * std::max(toEnd + 4.0f, 0.0f)));
    return limit;
}

float Autopilot::steerTowards(Vec3 target) const {
    const Transform& car = car_->transform();
    Vec3 local = car.rotation().inverse() * (target - car.position());
    float reach = std::max(std::hypot(local.x, local.z), 1.0f);
    float alpha = std::atan2(local.x, local.z);
    // Pure pursuit: the wheel angle whose arc leads through the target. With a wheelbase of 2.5 m
    // and a target 10 m away at 30 degrees it is about 14 degrees, or 0.47 of a 30 degree lock.
    float delta = std::atan(2.0f * wheelBase_ * std::sin(alpha) / reach) * kRad2Deg;
    float maxSteer = controller_->maxSteerAngle > 0 ? controller_->maxSteerAngle : 30.0f;
    // sin(alpha) shrinks towards 0 as the target nears dead astern, which would otherwise steer
    // straight on.
    if (local.z < 0) delta = alpha > 0 ? maxSteer : -maxSteer;  // behind: turn hard towards it
    return clampf(delta / maxSteer, -1, 1);
}

// Returns the nearest burning fire, or null. `distance` is written only when one is found, so
// callers must not read it after a null.
MyParticleSystem* Autopilot::fireAhead(float& distance) const {
    const Transform& car = car_->transform();
    const Vec3 fwd = flat(car.forward()).normalized();
    MyParticleSystem* best = nullptr;
    for (const Ref<MyParticleSystem>& ref : fires_) {
        MyParticleSystem* f = ref.get();
        if (!f || !f->gameObject().activeInHierarchy() || !f->burning()) continue;
        Vec3 to = flat(f->transform().position() - car.position());
        float d = to.length();
        if (d > kFireNoticeRange || d < 1e-3f) continue;
        float angle = std::acos(clampf(dot(to / d, fwd), -1, 1)) * kRad2Deg;
        // Within kSprayStopGap the angle is ignored, so a fire close beside the car still counts.
        if (angle > kFireNoticeAngle && d > kSprayStopGap) continue;
        if (!best || d < distance) {
            best = f;
            distance = d;
        }
    }
    return best;
}

bool Autopilot::fireInSights(const MyParticleSystem& fire) const {
    // Close and nearly straight ahead: the spray's arc finds it.
    const Transform& car = car_->transform();
    Vec3 to = flat(fire.transform().position() - car.position());
    float d = to.length();
    float angle =
        d > 0 ? std::acos(clampf(dot(to / d, flat(car.forward()).normalized()), -1, 1)) * kRad2Deg
              : 0;
    // The first test needs no clear line: under 12 degrees off and the near side closer than 16 m.
    // Failing that, a ray from the nozzle along the car's heading has to hit the fire.
    if (angle < kSprayAngle && d - fireReach(fire) < kSprayRange - 4.0f) return true;
    GameObject* nozzle = car_->find("Cannon/Nozzle");
    const Transform& from = nozzle ? nozzle->transform() : car_->transform();
    Vec3 dir = flat(car_->transform().forward()).normalized();
    RaycastHit hit;
    QueryFilter filter;
    filter.ignore = car_.get();
    if (!Physics::raycast(from.position(), dir, kSprayRange, hit, filter) || !hit.collider)
        return false;
    // The collider hit may sit on a child of the fire, so its parents are searched too.
    for (const GameObject* o = &hit.collider->gameObject(); o; o = o->parent()) {
        if (o == &fire.gameObject()) return true;
    }
    return false;
}

// Returns the gap in metres to the nearest moving hazard that is in the car's way or will be, or
// -1 when there is none; 0 means it is right in front.
float Autopilot::yieldDistance(float speed) const {
    const Transform& car = car_->transform();
    const Vec3 fwd = flat(car.forward()).normalized();
    const Vec3 right = cross(Vec3::up(), fwd);
    const float reach = speed * speed / (2 * brakingRate) + 16.0f;
    float nearest = -1;
    for (const HazardScan::Hazard& h : scan_.hazards()) {
        if (!h.moving) continue;
        Vec3 rel = flat(h.position - car.position());
        float ahead = dot(rel, fwd);
        if (ahead < -1.0f || ahead > reach + h.radius) continue;
        float side = dot(rel, right);
        // Seconds until the car gets there, at most 3. Assuming at least 3 m/s keeps a standing
        // car from dividing by zero: 6 m ahead is 2 s.
        float arrive = clampf(ahead / std::max(std::fabs(speed), 3.0f), 0, 3);
        float sideThen = dot(rel + h.velocity * arrive, right);
        float corridor = kHalfWidth + kCorridorMargin + h.radius;
        // The change of side catches a fast crosser that is 5 m to the left now and 5 m to the
        // right on arrival, outside the corridor both times.
        bool crossing = std::fabs(side) < corridor || std::fabs(sideThen) < corridor ||
                        (side > 0) != (sideThen > 0);
        if (!crossing) continue;
        // Something driving away along the road ahead is followed, not waited for.
        if (dot(h.velocity, fwd) > std::max(std::fabs(speed) * 0.8f, 3.0f) && ahead > 12.0f)
            continue;
        float gap = std::max(ahead - h.radius, 0.0f);
        if (nearest < 0 || gap < nearest) nearest = gap;
    }
    return nearest;
}

float Autopilot::avoidanceOffset() const {
    const Transform& car = car_->transform();
    const Vec3 fwd = flat(car.forward()).normalized();
    const Vec3 right = cross(Vec3::up(), fwd);
    float offset = 0;
    for (const HazardScan::Hazard& h : scan_.hazards()) {
        if (h.moving) continue;
        Vec3 rel = flat(h.position - car.position());
        float ahead = dot(rel, fwd);
        if (ahead < 0 || ahead > 30.0f) continue;
        float side = dot(rel, right);
        float corridor = kHalfWidth + kCorridorMargin + h.radius;
        if (std::fabs(side) >= corridor) continue;
        // Moves just far enough to clear, away from the hazard: one of radius 0.5 standing 1 m to
        // the right needs 2.7 m, so the push is 1.7 m to the left. The largest push wins; they are
        // not added up.
        float push = (corridor - std::fabs(side)) * (side > 0 ? -1.0f : 1.0f);
        if (std::fabs(push) > std::fabs(offset)) offset = push;
    }
    return clampf(offset, -kMaxOffset, kMaxOffset);
}

void Autopilot::watchForStuck(float speed, float wanted, float dt) {
    if (reverseTime_ > 0) {
        reverseTime_ -= dt;
        return;
    }
    const bool flipped = car_->transform().up().y < kFlippedUp;
    const bool stalled = wanted > 1.0f && std::fabs(speed) < kStuckSpeed;
    stuckTime_ = (flipped || stalled) ? stuckTime_ + dt : 0.0f;
    if (stuckTime_ < kStuckAfter) return;
    stuckTime_ = 0;
    // A flipped car cannot back out, so it goes straight to a reset. A stalled one reverses on its
    // first two strikes and is reset on the third.
    if (!flipped && ++stuckStrikes_ <= kReversesBeforeReset) {
        reverseTime_ = kReverseFor;
        return;
    }
    stuckStrikes_ = 0;
    ++resets_;
    GameObject* hud = gpm->mainCanvas.get();
    GameObject* button = hud ? hud->find("ResetCar") : nullptr;
    if (Button* b = button ? button->getComponent<Button>() : nullptr) {
        b->click();
    } else {
        gpm->resetCar();
    }
}

// Writes each axis even when its value is 0, so a pedal from the previous frame is let go;
// release() relies on this.
void Autopilot::apply(const Controls& c) const {
    Input::setVirtualAxis(MobileControls::kAccelerateAxis, c.accelerate);
    Input::setVirtualAxis(MobileControls::kBrakeAxis, c.brake);
    Input::setVirtualAxis(MobileControls::kSteerAxis, c.steer);
    Input::setVirtualAxis(MobileControls::kHandbrakeAxis, c.handbrake ? 1.0f : 0.0f);
    Input::setVirtualAxis(kWaterAxis, c.water ? 1.0f : 0.0f);
}

void Autopilot::release() const {
    apply(Controls{});
}

}  // namespace mud::game
