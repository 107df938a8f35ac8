/*
 * Turns driving input into engine force, brake and steering on a raycast vehicle each frame, then
 * sets the wheel objects and the engine sound from the result. update() builds the vehicle when
 * there is none, picks player or code controls, applies them and moves the wheels, then works out
 * gear and revs. State loops between frames: the pull used now comes from the gear found last
 * frame, while the revs use the throttle just applied. Throughout, wheels 0 and 1 are the front
 * ones and all later ones count as rear.
 */
#include "engine/vehicle/car_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_source.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "engine/physics/raycast_vehicle.h"
#include "engine/physics/rigidbody.h"
#include "engine/vehicle/mobile_controls.h"

namespace mud {

namespace {

// Below this forward speed the brake pedal reverses, and throttle brakes a reversing car.
constexpr float kReverseBelowSpeed = 1.0f;
// With the default topSpeed of 30, reverse drive ends at 9 units per second.
constexpr float kReverseSpeedShare = 0.3f;  // of topSpeed
constexpr float kEngineBraking = 0.05f;     // of engineForce, with the throttle released
// An upshift therefore drops the revs back to 0.3, not to idle.
constexpr float kLowGearRevs = 0.3f;        // revs at the bottom of gears above the first
constexpr float kRevsRate = 4.0f;           // revs follow their target at this rate per second

}  // namespace

CarController::CarController() = default;
CarController::~CarController() = default;

// The quoted names are what the schema knows the fields by, so renaming a C++ member need not
// change them. Running state such as the gear and revs is left out.
void CarController::describe(Schema<CarController>& s) {
    s.field("minEnginePitch", &CarController::minEnginePitch);
    s.field("maxEnginePitch", &CarController::maxEnginePitch);
    s.field("minEngineVolume", &CarController::minEngineVolume);
    s.field("maxEngineVolume", &CarController::maxEngineVolume);
    s.field("audioType", &CarController::audioType,
            {{"Off", AudioType::Off}, {"OneSource", AudioType::OneSource}});
    s.field("engineSound", &CarController::engineSound);
    s.field("inputSource", &CarController::inputSource,
            {{"Player", InputSource::Player}, {"Code", InputSource::Code}});
    s.field("driveType", &CarController::driveType,
            {{"Rear", Drive::Rear}, {"Front", Drive::Front}, {"All", Drive::All}});
    s.field("engineForce", &CarController::engineForce);
    s.field("reverseForce", &CarController::reverseForce);
    s.field("brakeForce", &CarController::brakeForce);
    s.field("handbrakeForce", &CarController::handbrakeForce);
    s.field("maxSteerAngle", &CarController::maxSteerAngle);
    s.field("steerSpeed", &CarController::steerSpeed);
    s.field("topSpeed", &CarController::topSpeed);
    s.field("suspensionStiffness", &CarController::suspensionStiffness);
    s.field("suspensionDamping", &CarController::suspensionDamping);
    s.field("suspensionCompression", &CarController::suspensionCompression);
    s.field("suspensionRestLength", &CarController::suspensionRestLength);
    s.field("maxSuspensionTravel", &CarController::maxSuspensionTravel);
    s.field("wheelRadius", &CarController::wheelRadius);
    s.field("friction", &CarController::friction);
    s.field("offroadGrip", &CarController::offroadGrip);
    s.field("rollInfluence", &CarController::rollInfluence);
    s.field("centerOfMass", &CarController::centerOfMass);
    s.field("gears", &CarController::gears);
    s.field("gearPull", &CarController::gearPull);
    s.field("torqueCurve", &CarController::torqueCurve);
    s.field("wheels", &CarController::wheels);
    s.field("wheelPositions", &CarController::wheelPositions);
}

// Sets the centre of mass before the first update. build() looks again, so a Rigidbody added later
// is still picked up.
void CarController::awake() {
    findBody();
}

// The body's centre of mass is the vehicle's to set: it decides how the car rolls and pitches.
bool CarController::findBody() {
    // centerOfMass is read only when the body is looked up; changing the field afterwards does not
    // reach a body already held.
    if (!body_) {
        body_ = gameObject().getComponent<Rigidbody>();
        if (!body_) return false;
        body_->automaticCenterOfMass = false;
        body_->centerOfMass = centerOfMass;
    }
    return true;
}

// With the vehicle gone, the first update() after enabling builds a new one.
void CarController::onDisable() {
    vehicle_.reset();
    if (AudioSource* src = engineSound.get()) src->stop();
}

void CarController::onDestroy() {
    vehicle_.reset();
}

void CarController::setInput(float throttle, float steer, float brake, bool handbrake) {
    // Non-finite values become 0 here because steerAngle_ and revs_ build on their own last
    // values: one NaN let in would stay there.
    code_.throttle = std::isfinite(throttle) ? clampf(throttle, -1, 1) : 0;
    code_.steer = std::isfinite(steer) ? clampf(steer, -1, 1) : 0;
    code_.brake = std::isfinite(brake) ? clampf(brake, 0, 1) : 0;
    code_.handbrake = handbrake;
}

float CarController::speed() const {
    // Without a vehicle the body's velocity along the forward axis stands in, so the speed stays
    // meaningful before the first build.
    if (vehicle_ && vehicle_->isValid()) return vehicle_->forwardSpeed();
    if (Rigidbody* b = body_.get()) return dot(b->velocity(), transform().forward());
    return 0;
}

void CarController::setEngineSound(float minPitch, float maxPitch, float minVolume,
                                   float maxVolume) {
    minEnginePitch = minPitch;
    maxEnginePitch = maxPitch;
    minEngineVolume = minVolume;
    maxEngineVolume = maxVolume;
    // Applied at once, not at the next update(). enginePitch() and engineVolume() catch up when
    // updateRevs() next runs.
    updateEngineSound();
}

void CarController::setAudioType(AudioType type) {
    audioType = type;
    updateEngineSound();
}

void CarController::build() {
    // The old vehicle goes first, and each failure below leaves vehicle_ null. update() then tries
    // again every frame, which is why the errors are held back by flags.
    vehicle_.reset();
    Rigidbody* body = findBody() ? body_.get() : nullptr;
    if (!body) {
        if (!loggedBody_) {
            Log::error("CarController on '" + gameObject().name() +
                       "' needs a Rigidbody on its object");
            loggedBody_ = true;
        }
        return;
    }
    std::vector<Vec3> positions = wheelPositions;
    if (positions.empty()) {
        for (auto& w : wheels) {
            if (GameObject* o = w.get()) {
                positions.push_back(transform().inverseTransformPoint(o->transform().position()));
            } else if (!loggedWheels_) {
                logUnset("wheels");
            }
        }
    }
    if (positions.size() < 2) {
        if (!loggedWheels_) {
            Log::error("CarController on '" + gameObject().name() + "' has fewer than 2 wheels");
        }
        loggedWheels_ = true;
        return;
    }
    vehicle_ = std::make_unique<RaycastVehicle>(*body);
    // An invalid vehicle is dropped, so after build() a non-null vehicle_ is one that
    // applyControls() and placeWheels() can use.
    if (!vehicle_->isValid()) {
        vehicle_.reset();
        return;
    }
    RaycastVehicle::Tuning tuning = currentTuning();
    for (size_t i = 0; i < positions.size(); ++i) {
        // The wheel's centre at rest hangs one rest length below where its suspension starts.
        Vec3 top = positions[i] + Vec3::up() * suspensionRestLength;
        // The test i < 2 must agree with those in isDriven() and applyControls(), which split
        // front from rear the same way.
        vehicle_->addWheel(top, suspensionRestLength, wheelRadius, i < 2, tuning);
    }
}

// Read at build time and again for each wheel every frame, so changes to these fields act while
// driving. The rest length and wheel radius go in only through addWheel() and wait for a rebuild.
RaycastVehicle::Tuning CarController::currentTuning() const {
    RaycastVehicle::Tuning t;
    t.suspensionStiffness = suspensionStiffness;
    t.suspensionDamping = suspensionDamping;
    t.suspensionCompression = suspensionCompression;
    t.maxSuspensionTravel = maxSuspensionTravel;
    t.frictionSlip = friction;
    t.offroadGrip = offroadGrip;
    t.rollInfluence = rollInfluence;
    return t;
}

CarController::Controls CarController::readPlayer() const {
    float vertical = Input::getAxis("Vertical");
    float accelerate =
        clampf(std::max(vertical, 0.0f) + Input::getAxis(MobileControls::kAccelerateAxis), 0, 1);
    float brake =
        clampf(std::max(-vertical, 0.0f) + Input::getAxis(MobileControls::kBrakeAxis), 0, 1);
    // Any braking cancels the automatic throttle, which leaves the brake pedal free to reverse
    // below.
    if (MobileControls::autoThrottle && brake == 0) accelerate = 1;
    Controls c;
    c.steer =
        clampf(Input::getAxis("Horizontal") + Input::getAxis(MobileControls::kSteerAxis), -1, 1);
    c.handbrake =
        Input::getKey(Key::Space) || Input::getAxis(MobileControls::kHandbrakeAxis) > 0.5f;
    float v = speed();
    // One pedal both stops and reverses: at speed 15 it brakes, and once the speed is under 1 it
    // becomes negative throttle. With both pedals down neither swap applies, and throttle and
    // brake pass through together.
    if (brake > 0 && accelerate == 0 && v < kReverseBelowSpeed) {
        c.throttle = -brake;
    } else if (accelerate > 0 && brake == 0 && v < -kReverseBelowSpeed) {
        c.brake = accelerate;
    } else {
        c.throttle = accelerate;
        c.brake = brake;
    }
    return c;
}

void CarController::applyControls(const Controls& c, float dt) {
    float wanted = c.steer * maxSteerAngle;
    // The player's sensitivity setting: how fast keys and arrows bring the wheels round.
    const float rate = inputSource == InputSource::Player ? clampf(MobileControls::steerSensitivity,
                                                                   MobileControls::kMinSensitivity,
                                                                   MobileControls::kMaxSensitivity)
                                                          : 1.0f;
    float step = std::max(steerSpeed, 0.0f) * rate * dt;
    // Moves by at most one step and never past the wanted angle. At 150 degrees per second, rate 1
    // and dt 0.02 the step is 3 degrees, so full lock at 30 takes ten frames.
    steerAngle_ = steerAngle_ + clampf(wanted - steerAngle_, -step, step);

    float v = vehicle_->forwardSpeed();
    float force = 0;
    // At top speed the drive is cut, but nothing here holds the car back, so a slope can still
    // carry it faster.
    if (c.throttle > 0 && v < topSpeed) force = engineForce * enginePull() * c.throttle;
    if (c.throttle < 0 && v > -topSpeed * kReverseSpeedShare) force = reverseForce * c.throttle;

    int n = vehicle_->wheelCount();
    int driven = 0;
    for (int i = 0; i < n; ++i) driven += isDriven(i) ? 1 : 0;
    // Rolling resistance comes from the ground under each wheel (the physics vehicle's).
    float resistance = c.throttle == 0 ? kEngineBraking * engineForce / float(n) : 0;
    for (int i = 0; i < n; ++i) {
        bool front = i < 2;
        // The force is shared, not repeated: 4000 on four wheels gives 2000 to each of two driven
        // wheels, or 1000 to each with all driven.
        vehicle_->setEngineForce(i, isDriven(i) && driven > 0 ? force / float(driven) : 0);
        // Unlike the drive force, brakeForce goes whole to every wheel. Coasting adds 0.05 * 4000
        // / 4 = 50 per wheel at the defaults.
        float brake = brakeForce * c.brake + resistance;
        if (c.handbrake && !front) brake += handbrakeForce;
        vehicle_->setBrake(i, brake);
        vehicle_->setSteering(i, front ? steerAngle_ : 0);
        vehicle_->setTuning(i, currentTuning());
    }
    // Kept for updateRevs(), which runs later in the same update().
    lastThrottle_ = c.throttle;
}

float CarController::wheelSpin() const {
    if (!vehicle_ || !vehicle_->isValid()) return 0;
    float spin = 0;
    for (int i = 0; i < vehicle_->wheelCount(); ++i) {
        // Takes the largest skid, not the average, so one slipping driven wheel is enough to raise
        // the revs.
        if (isDriven(i)) spin = std::max(spin, vehicle_->wheelContact(i).skid);
    }
    return spin;
}

bool CarController::isDriven(int wheel) const {
    bool front = wheel < 2;
    switch (driveType) {
        case Drive::Front:
            return front;
        case Drive::Rear:
            return !front;
        case Drive::All:
            return true;
    }
    return true;
}

float CarController::enginePull() const {
    // A gear with no entry in gearPull pulls 1.
    float pull = gear_ >= 0 && static_cast<size_t>(gear_) < gearPull.size() ? gearPull[gear_] : 1;
    if (torqueCurve.size() == 1) return pull * torqueCurve[0];
    if (torqueCurve.size() > 1) {
        const float at = clampf(inGear_, 0, 1) * float(torqueCurve.size() - 1);
        // Stopping at the last but one sample keeps i + 1 in range. With three samples, inGear_
        // 0.75 gives 1.5, halfway between the second and third; inGear_ 1 gives i = 1 and a
        // fraction of 1, the last sample.
        const size_t i = std::min(static_cast<size_t>(at), torqueCurve.size() - 2);
        pull *= lerpf(torqueCurve[i], torqueCurve[i + 1], at - float(i));
    }
    return std::max(pull, 0.0f);
}

void CarController::updateRevs(float dt) {
    int g = std::max(gears, 1);
    float share = topSpeed > 0 ? clampf(std::fabs(speed()) / topSpeed, 0, 1) : 0;
    // Gears split topSpeed evenly. At 15 of 30 with five gears, share * g is 2.5: gear 2, halfway
    // through, for a target of 0.3 + 0.7 * 0.5 = 0.65. At full share the cap keeps the last gear,
    // with inGear_ at 1.
    gear_ = std::min(static_cast<int>(share * float(g)), g - 1);
    inGear_ = clampf(share * float(g) - float(gear_), 0, 1);
    float floor = gear_ == 0 ? 0.0f : kLowGearRevs;
    float target = floor + (1 - floor) * inGear_;
    // A revving engine at a standstill still sounds like one, and spinning wheels let it run
    // up its gear.
    target = std::max(target, std::fabs(lastThrottle_) * kLowGearRevs);
    // A skid of 0.5 already counts as full spin, and it is scaled by the throttle so that sliding
    // with the pedal released does not race the engine.
    target = std::max(
        target, floor + (1 - floor) * clampf(2 * wheelSpin(), 0, 1) * std::fabs(lastThrottle_));
    // The exponential makes the smoothing independent of frame rate: dt 0.02 closes about 8% of
    // the gap, and dt 0 leaves the revs still.
    float k = 1 - std::exp(-kRevsRate * std::max(dt, 0.0f));
    revs_ = clampf(revs_ + (target - revs_) * k, 0, 1);
    pitch_ = lerpf(minEnginePitch, maxEnginePitch, revs_);
    volume_ = lerpf(minEngineVolume, maxEngineVolume, revs_);
}

void CarController::updateEngineSound() {
    AudioSource* src = engineSound.get();
    if (audioType == AudioType::Off) {
        if (src && src->isPlaying()) src->stop();
        return;
    }
    if (!src) {
        if (!loggedSound_) {
            logUnset("engineSound");
            loggedSound_ = true;
        }
        return;
    }
    // Rearmed once a source is set, so losing it later is logged again.
    loggedSound_ = false;
    src->pitch = lerpf(minEnginePitch, maxEnginePitch, revs_);
    src->volume = lerpf(minEngineVolume, maxEngineVolume, revs_);
    src->loop = true;
    // The setters can call this on a disabled component, where play() would undo the stop in
    // onDisable().
    if (!src->isPlaying() && isActiveAndEnabled()) src->play();
}

void CarController::placeWheels() {
    Quat body = transform().rotation();
    // The two counts can differ, since wheelPositions may have set the number of physics wheels.
    size_t n = std::min(wheels.size(), static_cast<size_t>(vehicle_->wheelCount()));
    for (size_t i = 0; i < n; ++i) {
        GameObject* w = wheels[i].get();
        if (!w) continue;
        RaycastVehicle::WheelPose pose = vehicle_->wheelPose(static_cast<int>(i));
        // Replaces the wheel object's whole rotation each frame, so a turn set on that object
        // itself is lost.
        w->transform().setPositionAndRotation(
            pose.position, body * Quat::euler(pose.spinDegrees, pose.steerDegrees, 0));
    }
}

void CarController::update() {
    float dt = Time::deltaTime();
    if (!vehicle_ || !vehicle_->isValid()) build();
    if (vehicle_) {
        // Must come before updateRevs(), which reads the throttle and wheel skid of this frame's
        // controls.
        applyControls(inputSource == InputSource::Player ? readPlayer() : code_, dt);
        placeWheels();
    }
    updateRevs(dt);
    updateEngineSound();
}

}  // namespace mud
