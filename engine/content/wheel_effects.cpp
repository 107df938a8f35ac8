/*
 * Turns each wheel's contact report into one slip figure from 0 to 1 and sends it to marks,
 * particles or sound. update() passes a sliding wheel on a marking surface to lay() and a wheel on
 * a loose surface to spray(), and the strongest marking slip sets the volume of one skid loop
 * shared by all wheels. build() makes the emitters and sound objects once the vehicle is valid.
 * State kept per wheel carries a strip of marks, the last surface and a part-due particle from
 * frame to frame.
 */
#include "engine/content/wheel_effects.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/particle_system.h"
#include "engine/physics/raycast_vehicle.h"
#include "engine/render/mesh_renderer.h"
#include "engine/vehicle/car_controller.h"

namespace mud {

namespace {

constexpr float kMarkStep = 0.6f;        // metres of travel per mark
constexpr float kMarkLift = 0.03f;       // the drawn ground sits a little above the physical one
constexpr float kMarkThickness = 0.06f;  // a thinner box loses to the ground in the depth test
constexpr float kMarkFromSlip = 0.35f;   // slip that starts marking
constexpr float kSideSlipFull = 4;       // m/s sideways that counts as sliding flat out
constexpr float kCruiseThrow = 0.25f;    // share of the rate thrown at speed with no slip
constexpr float kThrowSpeed = 15;        // m/s at which the cruise share is reached
constexpr float kSplashSpeed = 3;        // m/s into water that splashes
constexpr float kSkidVolume = 0.7f;

bool marks(Surface s) {
    return s == Surface::Tarmac || s == Surface::Kerb;
}

}  // namespace

WheelEffects::WheelEffects() = default;
WheelEffects::~WheelEffects() = default;

void WheelEffects::describe(Schema<WheelEffects>& s) {
    s.field("markMaterial", &WheelEffects::markMaterial);
    s.field("maxMarks", &WheelEffects::maxMarks);
    s.field("markWidth", &WheelEffects::markWidth);
    s.field("mudColor", &WheelEffects::mudColor);
    s.field("dustColor", &WheelEffects::dustColor);
    s.field("waterColor", &WheelEffects::waterColor);
    s.field("throwRate", &WheelEffects::throwRate);
    s.field("skidClip", &WheelEffects::skidClip);
    s.field("splashClip", &WheelEffects::splashClip);
}

float WheelEffects::wheelSlip(int wheel) const {
    return wheel >= 0 && wheel < static_cast<int>(wheels_.size()) ? wheels_[wheel].slip : 0;
}

float WheelEffects::skidVolume() const {
    const AudioSource* s = skid_.get();
    return s && s->isPlaying() ? s->volume : 0;
}

void WheelEffects::start() {
    car_ = gameObject().getComponent<CarController>();
    if (!car_) Log::error("WheelEffects on '" + gameObject().name() + "' needs a CarController");
}

// Runs again whenever the wheel count changes: wheels that already have an emitter keep it, and
// the two sounds are made only while skid_ is empty.
void WheelEffects::build() {
    const int n = car_->vehicle()->wheelCount();
    wheels_.resize(n);
    for (int i = 0; i < n; ++i) {
        if (wheels_[i].emitter) continue;
        GameObject* o = World::get().createObject("WheelSpray" + std::to_string(i), &gameObject());
        auto& ps = o->addComponent<ParticleSystem>();
        ps.playOnAwake = false;
        ps.looping = false;
        ps.emissionRate = 0;
        ps.maxParticles = 160;
        ps.startSpeed = 4.5f;
        ps.startSize = 0.22f;
        ps.endSize = 0.5f;
        ps.lifetime = 0.9f;
        ps.spreadAngle = 30;
        ps.gravityModifier = 1;
        ps.seed = 17 + i;
        wheels_[i].emitter = o;
    }
    if (!skid_) {
        GameObject* o = World::get().createObject("SkidSound", &gameObject());
        auto& s = o->addComponent<AudioSource>();
        s.clip = skidClip;
        s.loop = true;
        s.volume = 0;
        skid_ = &s;
        GameObject* p = World::get().createObject("SplashSound", &gameObject());
        auto& sp = p->addComponent<AudioSource>();
        sp.clip = splashClip;
        splash_ = &sp;
    }
}

GameObject* WheelEffects::marksRoot() {
    // No parent is passed, unlike for the emitters, so the marks stay on the ground instead of
    // moving with the car.
    if (!marksRoot_) marksRoot_ = World::get().createObject(gameObject().name() + "SkidMarks");
    return marksRoot_.get();
}

// A mark runs from where the last one ended to here, flat on the ground.
void WheelEffects::lay(WheelState& w, Vec3 at) {
    if (!w.marking) {
        w.lastMark = at;
        w.marking = true;
        return;
    }
    Vec3 d = at - w.lastMark;
    // Horizontal travel only. Below 0.6 m lastMark stays put, so short steps add up over frames;
    // beyond 2.4 m the strip is cut.
    const float len = std::hypot(d.x, d.z);
    if (len < kMarkStep) return;
    if (len > 4 * kMarkStep) {  // a jump (a reset, a teleport): start afresh
        w.lastMark = at;
        return;
    }
    GameObject* mark = nullptr;
    if (marks_.size() < static_cast<size_t>(std::max(maxMarks, 1))) {
        char name[24];
        std::snprintf(name, sizeof name, "Mark_%03zu", marks_.size());
        mark = World::get().createObject(name, marksRoot());
        auto& r = mark->addComponent<MeshRenderer>();
        r.mesh = "box";
        r.materials = {markMaterial};
        marks_.emplace_back(mark);
    } else {
        // nextMark_ stays 0 while the pool fills, so with maxMarks at 160 the 161st mark takes
        // slot 0, the oldest, then slot 1, and so on round the ring.
        mark = marks_[nextMark_].get();
        nextMark_ = (nextMark_ + 1) % marks_.size();
        if (!mark) return;
    }
    const Vec3 mid = (at + w.lastMark) * 0.5f;
    mark->transform().setPosition(mid + Vec3{0, kMarkLift, 0});
    // The mark's length runs along z, so yaw is measured from +z and the z scale is the sloped
    // length. A 0.3 m rise over 0.6 m gives a pitch of about -27 degrees and a length of 0.67 m.
    const float pitch = -std::atan2(d.y, len) * kRad2Deg;
    mark->transform().setRotation(Quat::euler(pitch, std::atan2(d.x, d.z) * kRad2Deg, 0));
    mark->transform().setLocalScale({markWidth, kMarkThickness, std::sqrt(len * len + d.y * d.y)});
    w.lastMark = at;
}

// Clods fly up and back from the tyre, more the harder it slides.
void WheelEffects::spray(WheelState& w, Vec3 at, float speed, float dt) {
    auto* ps = w.emitter ? w.emitter->getComponent<ParticleSystem>() : nullptr;
    if (!ps || dt <= 0) return;
    const Color c = w.surface == Surface::Water ? waterColor
                    : w.surface == Surface::Mud ? mudColor
                                                : dustColor;
    ps->startColor = c;
    ps->endColor = {c.r, c.g, c.b, 0};
    // Reversing turns the throw round, so the spray still leaves away from the direction of
    // travel.
    const Vec3 back = transform().forward() * (speed >= 0 ? -1.0f : 1.0f);
    w.emitter->transform().setPosition(at + Vec3{0, 0.1f, 0});
    w.emitter->transform().lookAt(at + back + Vec3{0, 0.9f, 0});
    const float share = w.slip + kCruiseThrow * std::min(std::fabs(speed) / kThrowSpeed, 1.0f);
    const float wanted = throwRate * share * dt;
    // Fractions carry over so that the rate does not depend on the frame rate. At slip 0.5, 15 m/s
    // and 60 frames a second, 140 * 0.75 / 60 is 1.75: one particle now, 0.75 kept, then two the
    // next frame.
    w.owed += wanted;
    const int count = static_cast<int>(w.owed);
    w.owed -= float(count);
    if (count > 0) ps->emit(count);
}

void WheelEffects::update() {
    if (!car_ || !car_->vehicle() || !car_->vehicle()->isValid()) return;
    if (wheels_.size() != static_cast<size_t>(car_->vehicle()->wheelCount())) build();
    const float dt = Time::deltaTime();
    const float speed = car_->speed();
    float skid = 0;
    bool splashed = false;
    for (int i = 0; i < static_cast<int>(wheels_.size()); ++i) {
        WheelState& w = wheels_[i];
        const RaycastVehicle::WheelContact c = car_->vehicle()->wheelContact(i);
        // Read before the overwrite, because the splash below depends on the change of surface.
        const Surface before = w.surface;
        w.surface = c.surface;
        // The stronger of the two measures wins: a skid of 0.2 gives 0.4 and 2 m/s sideways gives
        // 0.5, so the slip is 0.5.
        w.slip = c.inContact
                     ? std::clamp(std::max(2 * c.skid, c.sideSpeed / kSideSlipFull), 0.0f, 1.0f)
                     : 0;
        // Losing contact ends the strip, so landing starts a new one rather than bridging the gap.
        if (!c.inContact || dt <= 0) {
            w.marking = false;
            continue;
        }
        if (marks(c.surface)) {
            if (w.slip >= kMarkFromSlip) {
                lay(w, c.point);
                skid = std::max(skid, w.slip);
            } else {
                w.marking = false;
            }
        } else {
            w.marking = false;
            if (Surfaces::properties(c.surface).loose) spray(w, c.point, speed, dt);
        }
        // A wheel that stays in water does not splash again, and several wheels entering in one
        // frame share one splash.
        if (c.surface == Surface::Water && before != Surface::Water &&
            std::fabs(speed) > kSplashSpeed) {
            splashed = true;
        }
    }
    if (AudioSource* s = skid_.get()) {
        s->volume = kSkidVolume * skid;
        // skid is either 0 or at least kMarkFromSlip, so the exact test against 0 works and the
        // loop plays between about 0.25 and 0.7.
        if (skid > 0 && !s->isPlaying()) s->play();
        if (skid == 0 && s->isPlaying()) s->stop();
    }
    if (AudioSource* s = splash_.get(); s && splashed) s->play();
}

void WheelEffects::onDisable() {
    // With update() no longer running, nothing else here would silence the loop. Clearing the
    // marking flags keeps a later slide from joining on to the old strip.
    if (AudioSource* s = skid_.get()) s->stop();
    for (WheelState& w : wheels_) w.marking = false;
}

}  // namespace mud
