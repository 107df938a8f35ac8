/*
 * Turns contact with the player's vehicle into the end of a run. onTriggerEnter freezes the
 * vehicle and schedules LevelFail or Complete, which hand over to gpm; an obstacle also stops its
 * carrier, shakes the camera and starts blinking. Delayed calls go by name, so those strings must
 * match the names registered in describe. The speed test has to come before the freeze and
 * stopCarrier, because it needs both velocities as they were at contact.
 */
#include "game/gameplay/obstacles.h"

#include "engine/anim/animator.h"
#include "engine/content/line_mover.h"
#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/haptics.h"
#include "engine/render/material_library.h"
#include "engine/render/mesh_renderer.h"
#include "engine/vehicle/follow_camera.h"
#include "game/gameplay/game_play_manager.h"
#include "game/state/settings.h"
#include "game/traffic/my_way_point.h"

namespace mud::game {
namespace {

constexpr float kBlinkInterval = 0.5f;
constexpr float kEndAfter = 3.0f;
constexpr float kHitPulse = 0.25f;  // seconds of vibration when the car hits an obstacle
constexpr float kShakeSeconds = 0.45f;
constexpr float kShakeAmplitude = 0.22f;

// The vehicle stops where it is and no longer reacts to physics.
void freeze(GameObject& vehicle) {
    // Searches upwards because the object that entered the trigger may be a child of the one that
    // carries the body.
    if (Rigidbody* body = vehicle.getComponentInParent<Rigidbody>()) {
        body->isKinematic = true;
    } else {
        Log::error("Obstacles: '" + vehicle.name() + "' has no Rigidbody to stop");
    }
}

}  // namespace

void Obstacles::describe(Schema<Obstacles>& s) {
    s.field("gpm", &Obstacles::gpm);
    s.field("materialToRender", &Obstacles::materialToRender);
    s.field("isAnimator", &Obstacles::isAnimator);
    s.field("hitSpeed", &Obstacles::hitSpeed);
    s.field("failReason", &Obstacles::failReason, failReasonNames());
    s.method("changeMaterial", &Obstacles::changeMaterial);
    s.method("changeMaterial2", &Obstacles::changeMaterial2);
    s.method("LevelFail", &Obstacles::LevelFail);
    s.method("Complete", &Obstacles::Complete);
}

void Obstacles::checkContent(std::vector<std::string>& faults) const {
    MaterialLibrary::checkMaterialName("materialToRender", materialToRender, faults);
}

// Remembers material slot 0 before any blinking, so that changeMaterial2 can put it back.
void Obstacles::start() {
    auto* renderer = gameObject().getComponent<MeshRenderer>();
    if (renderer && !renderer->materials.empty()) objectMaterial = renderer->materials[0];
}

void Obstacles::onTriggerEnter(Collider& other) {
    GameObject& entered = other.gameObject();
    Log::info(entered.name());
    if (!entered.compareTag("Player")) return;

    if (gameObject().compareTag("obstacle")) {
        // With hitSpeed at 0 the speed is not measured at all. Otherwise equality counts as a hit:
        // with hitSpeed 3, closing at 3 m/s goes on and 2.9 m/s returns.
        if (hitSpeed > 0 && closingSpeed(entered) < hitSpeed) return;
        Log::info(std::string("player triggered ") + (isAnimator ? "True" : "False"));
        if (Settings::vibrationOn()) Haptics::pulse(kHitPulse);
        freeze(entered);
        stopCarrier();
        shakeCamera();
        changeMaterial();
        if (isAnimator) {
            Log::info("stop");
            stopAnimation();
        }
        invoke("LevelFail", kEndAfter);
    } else if (gameObject().compareTag("End")) {
        Log::info("player triggered");
        freeze(entered);
        // Only the End branch hides the HUD; Complete shows it again before it calls
        // LevelComplete.
        setHud(false);
        invoke("Complete", kEndAfter);
    }
}

// Takes the length of the velocity difference, so direction matters: a car at 10 m/s touching a
// mover that does 8 m/s the same way closes at 2, and head-on at 18. A LineMover is asked before a
// Rigidbody. A vehicle without a body yields 0, which never reaches a positive hitSpeed.
float Obstacles::closingSpeed(const GameObject& vehicle) const {
    const Rigidbody* body = vehicle.getComponentInParent<Rigidbody>();
    Vec3 own;
    if (const auto* mover = gameObject().getComponentInParent<LineMover>()) {
        own = mover->velocity();
    } else if (const auto* carrier = gameObject().getComponentInParent<Rigidbody>()) {
        own = carrier->velocity();
    }
    return body ? (body->velocity() - own).length() : 0;
}

// Whoever was hit stays where it was hit: a walker stops walking, a mover stops driving (a
// kinematic mover would otherwise drive on through the frozen vehicle).
void Obstacles::stopCarrier() {
    if (auto* walker = gameObject().getComponentInParent<MyWayPoint>()) walker->go = false;
    if (auto* mover = gameObject().getComponentInParent<LineMover>()) mover->setEnabled(false);
}

// The hit is felt before it is read: a short jolt of the follow camera.
void Obstacles::shakeCamera() {
    FollowCamera* camera =
        gpm && gpm->mainCam ? gpm->mainCam->getComponent<FollowCamera>() : nullptr;
    if (camera) camera->shake(kShakeSeconds, kShakeAmplitude);
}

void Obstacles::stopAnimation() {
    if (auto* animator = gameObject().getComponentInParent<Animator>()) {
        animator->speed = 0;
    } else {
        Log::error("Obstacles: '" + gameObject().name() + "' has no Animator to stop");
    }
}

// changeMaterial and changeMaterial2 schedule each other, so highlight and original alternate
// every half second, about six switches before LevelFail is due.
void Obstacles::changeMaterial() {
    setMaterial(materialToRender);
    invoke("changeMaterial2", kBlinkInterval);
}

void Obstacles::changeMaterial2() {
    setMaterial(objectMaterial);
    invoke("changeMaterial", kBlinkInterval);
}

void Obstacles::setMaterial(const std::string& material) {
    auto* renderer = gameObject().getComponent<MeshRenderer>();
    if (!renderer) return;
    // A renderer without materials gets one slot first, since the write below needs index 0 to
    // exist.
    if (renderer->materials.empty()) renderer->materials.resize(1);
    renderer->materials[0] = material;
}

void Obstacles::LevelFail() {
    setHud(true);
    // No log line is needed for an unset gpm, because setHud has just written it.
    if (gpm) gpm->GameOver(failReason);
}

void Obstacles::Complete() {
    setHud(true);
    if (gpm) gpm->LevelComplete();
}

void Obstacles::setHud(bool visible) {
    if (!gpm) {
        logUnset("gpm");
    } else if (gpm->mainCanvas) {
        gpm->mainCanvas->setActive(visible);
    } else {
        gpm->logUnset("mainCanvas");
    }
}

}  // namespace mud::game
