/*
 * Measures a vehicle's handling by simulating five manoeuvres: a full-throttle run, a braking run,
 * a held turn, a drop and a push against a crate. Each builds its own Trial, which resets the
 * global World, lays a pad, spawns the car and lets it settle; the manoeuvre then sets inputs,
 * steps the world by a fixed 1/60 s and reads back the motion. Results gather in one
 * HandlingFigures passed by reference, and a Trial that is not ready leaves its figures at their
 * defaults. Trials share the World and Time singletons, so they must run one after another, and
 * whatever the world held before is lost.
 */
#include "engine/vehicle/handling_trial.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/vehicle/car_controller.h"

namespace mud {

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr float kTile = 100;
constexpr int kTilesAcross = 3;
constexpr int kTilesAlong = 18;  // room for 40 s at full speed
constexpr float kStartZ = 0;
constexpr float kSettle = 1.5f;  // seconds on the springs before a manoeuvre
constexpr float kTurnSpeed = 10;
constexpr float kBrakeFrom = 20;
constexpr float kPushSpeed = 8;
constexpr float kCrateMass = 600;
constexpr float kCrateSize = 1.2f;
constexpr float kDrop = 0.3f;
constexpr float kSettled = 0.005f;  // metres from the rest height

class Trial {
public:
    Trial(const std::string& prefab, HandlingGround ground) {
        World::get().reset();
        // The clock and time scale are global, so a pause or slow motion left by earlier code
        // would otherwise carry over into the figures.
        Time::reset();
        Time::setTimeScale(1);
        Surfaces::setWet(ground.wet);
        // Tiles, not one box: a wheel's ray far from the middle of a huge box misses it.
        for (int i = 0; i < kTilesAcross; ++i) {
            for (int j = 0; j < kTilesAlong; ++j) {
                GameObject* tile = World::get().createObject("Pad");
                // Across, the tile centres are -100, 0 and 100; along, they run from -150 to 1550,
                // so the pad reaches 200 m behind the start and 1600 m ahead. A centre at -0.5
                // with a box 1 m high puts the top face at y = 0.
                tile->transform().setPosition({(float(i) - (kTilesAcross - 1) * 0.5f) * kTile,
                                               -0.5f, kStartZ + (float(j) - 1.5f) * kTile});
                auto& box = tile->addComponent<BoxCollider>();
                box.size = {kTile, 1, kTile};
                box.surface = ground.surface;
            }
        }
        car_ = SceneManager::instantiatePrefab(prefab);
        if (!car_) return;
        car_->transform().setPosition({0, 0.8f, kStartZ});
        car_->setActive(true);
        controller_ = car_->getComponent<CarController>();
        body_ = car_->getComponent<Rigidbody>();
        if (!controller_ || !body_) {
            Log::error("handling trial: " + prefab + " has no CarController and Rigidbody");
            // ready() tests controller_ alone, so it is cleared here even when only the body is
            // missing.
            controller_ = nullptr;
            return;
        }
        controller_->inputSource = CarController::InputSource::Code;
        controller_->audioType = CarController::AudioType::Off;
        run(kSettle);
    }
    ~Trial() {
        World::get().reset();
        // The wet flag is not part of the world, so the reset above leaves it as it was.
        Surfaces::setWet(false);
    }

    bool ready() const { return controller_ != nullptr; }
    CarController& car() { return *controller_; }
    Rigidbody& body() { return *body_; }
    Vec3 position() const { return car_->transform().position(); }
    Vec3 forward() const { return car_->transform().forward(); }

    void step() { World::get().frame(kDt); }
    void run(float seconds) {
        // The added half rounds to the nearest step: 1.5 s is 90 steps even if the division comes
        // out a hair under 90.
        for (int i = 0; i < static_cast<int>(seconds / kDt + 0.5f); ++i) step();
    }
    void launch(float speed) { body_->setVelocity(forward() * speed); }
    void place(Vec3 p) { car_->transform().setPosition(p); }
    // How fast the tyres slide along their axles, the mean over the wheels (a wheel object
    // turns with its steering and spins about its own x axis, so that axis is its axle).
    float sideSlip() const {
        const Vec3 v = body_->velocity();
        // The angular velocity is in degrees per second; the cross product below needs radians to
        // give metres per second.
        const Vec3 w = body_->angularVelocity() * kDeg2Rad;
        const Vec3 com = body_->worldCenterOfMass();
        float sum = 0;
        int n = 0;
        for (size_t i = 0; i < controller_->wheels.size(); ++i) {
            const GameObject* wheel = controller_->wheels[i].get();
            if (!wheel) continue;
            // Velocity of the body at the wheel: the centre of mass's own plus what the rotation
            // adds at that distance from it.
            const Vec3 at = v + cross(w, wheel->transform().position() - com);
            sum += std::fabs(dot(at, wheel->transform().right()));
            ++n;
        }
        return n ? sum / float(n) : 0;
    }

private:
    GameObject* car_ = nullptr;
    CarController* controller_ = nullptr;
    Rigidbody* body_ = nullptr;
};

float flatLength(Vec3 v) {
    return std::hypot(v.x, v.z);
}

void straightLine(const std::string& prefab, HandlingGround ground, HandlingFigures& f) {
    Trial t(prefab, ground);
    if (!t.ready()) return;
    const Vec3 start = t.position();
    t.car().setInput(1, 0, 0, false);
    float time = 0;
    // 0 doubles as "not there yet": the first step at or past 100 m sets it, and it stays 0 if the
    // car never gets that far.
    f.to100m = 0;
    for (int i = 0; i < static_cast<int>(40 / kDt); ++i) {
        t.step();
        time += kDt;
        if (f.to100m == 0 && flatLength(t.position() - start) >= 100) f.to100m = time;
        f.topSpeed = std::max(f.topSpeed, t.car().speed());
    }
}

void braking(const std::string& prefab, HandlingGround ground, HandlingFigures& f) {
    Trial t(prefab, ground);
    if (!t.ready()) return;
    t.launch(kBrakeFrom);
    const Vec3 start = t.position();
    t.car().setInput(0, 0, 1, false);
    // Stops just short of standstill, before the held brake can begin to back the car up; 20 s
    // ends the run for a car that never slows enough.
    for (int i = 0; i < static_cast<int>(20 / kDt) && t.car().speed() > 0.05f; ++i) t.step();
    f.braking = flatLength(t.position() - start);
}

// Full lock at a held speed: the radius from speed over yaw rate once the turn has settled.
void turning(const std::string& prefab, HandlingGround ground, HandlingFigures& f) {
    Trial t(prefab, ground);
    if (!t.ready()) return;
    t.launch(kTurnSpeed);
    float radiusSum = 0;
    int radiusCount = 0;
    float lastHeading =
        t.forward().x == 0 && t.forward().z == 0 ? 0 : std::atan2(t.forward().x, t.forward().z);
    for (int i = 0; i < static_cast<int>(8 / kDt); ++i) {
        const float v = t.car().speed();
        // Holds about 10 m/s: at 9 the throttle is 0.8, at 12 the brake is 0.75, and between 10
        // and 10.5 neither is pressed.
        const float throttle = clampf((kTurnSpeed - v) * 0.8f, 0, 1);
        const float brake = clampf((v - kTurnSpeed - 0.5f) * 0.5f, 0, 1);
        t.car().setInput(throttle, 1, brake, false);
        t.step();
        const Vec3 fw = t.forward();
        const float heading = std::atan2(fw.x, fw.z);
        float yaw = heading - lastHeading;
        // Unwraps the step across due south: from 3.1 to -3.1 rad the difference is -6.2, which
        // becomes a true turn of about 0.08.
        if (yaw > kPi) yaw -= 2 * kPi;
        if (yaw < -kPi) yaw += 2 * kPi;
        lastHeading = heading;
        const float rate = std::fabs(yaw) / kDt;
        const Vec3 vel = t.body().velocity();
        const float speed = flatLength(vel);
        if (i * kDt < 1) continue;  // the lock goes on and the turn builds up
        // Speed times yaw rate is the sideways acceleration, and speed over yaw rate the radius:
        // 10 m/s at 0.5 rad/s gives 5 m/s^2 and 20 m.
        f.peakLateral = std::max(f.peakLateral, speed * rate);
        f.peakSlip = std::max(f.peakSlip, t.sideSlip());
        // Only the second half of the 8 s counts towards the radius; a car hardly turning is left
        // out, as its radius would swamp the mean.
        if (i * kDt >= 4 && rate > 1e-3f) {
            radiusSum += speed / rate;
            ++radiusCount;
        }
    }
    f.turnRadius = radiusCount ? radiusSum / float(radiusCount) : 0;
}

void bounce(const std::string& prefab, HandlingGround ground, HandlingFigures& f) {
    Trial t(prefab, ground);
    if (!t.ready()) return;
    t.run(1);
    const float rest = t.position().y;
    Vec3 p = t.position();
    p.y += kDrop;
    t.body().setVelocity({0, 0, 0});
    t.place(p);
    float time = 0;
    for (int i = 0; i < static_cast<int>(4 / kDt); ++i) {
        t.step();
        time += kDt;
        // Overwritten on each step outside the band, so the last such step counts and merely
        // swinging through the rest height does not end the measurement.
        if (std::fabs(t.position().y - rest) > kSettled) f.bounce = time;
    }
}

void push(const std::string& prefab, HandlingGround ground, HandlingFigures& f) {
    Trial t(prefab, ground);
    if (!t.ready()) return;
    GameObject* crate = World::get().createObject("Crate");
    const Vec3 at = t.position() + t.forward() * 14;
    crate->transform().setPosition({at.x, kCrateSize * 0.5f + 0.01f, at.z});
    crate->addComponent<Rigidbody>().mass = kCrateMass;
    crate->addComponent<BoxCollider>().size = {kCrateSize, kCrateSize, kCrateSize};
    t.run(0.5f);
    // Read after the crate has had half a second to land from its 1 cm gap, so that settling does
    // not count as push.
    const Vec3 from = crate->transform().position();
    t.launch(kPushSpeed);
    t.car().setInput(0, 0, 0, false);
    t.run(4);
    f.push = flatLength(crate->transform().position() - from);
}

}  // namespace

HandlingFigures measureHandling(const std::string& prefab, HandlingGround ground) {
    HandlingFigures f;
    straightLine(prefab, ground, f);
    braking(prefab, ground, f);
    turning(prefab, ground, f);
    bounce(prefab, ground, f);
    push(prefab, ground, f);
    return f;
}

}  // namespace mud
