/*
 * Runs a flash cycle that keeps itself going, with shots fired on its show half. The start looks
 * up the line and the sound before making the first show; after that, show and hide each queue the
 * other by name. A shot has two parts: ShotEffect plays the sound and blinks the line, while shoot
 * casts the ray, pushes the body and reports the damage.
 */
#include "game/combat/muzzle_fire.h"

#include "engine/audio/audio_source.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/line_renderer.h"
#include "game/combat/vehicle_health.h"

namespace mud::game {

void MuzzleFire::describe(Schema<MuzzleFire>& s) {
    s.field("muzzleFire", &MuzzleFire::muzzleFire);
    s.field("interval", &MuzzleFire::interval);
    s.field("shouldShow", &MuzzleFire::shouldShow);
    s.field("fireRate", &MuzzleFire::fireRate);
    s.field("weaponRange", &MuzzleFire::weaponRange);
    s.field("hitForce", &MuzzleFire::hitForce);
    s.field("fpsCam", &MuzzleFire::fpsCam);
    s.method("showMuzzleFire", &MuzzleFire::showMuzzleFire);
    s.method("hideMuzzleFire", &MuzzleFire::hideMuzzleFire);
}

void MuzzleFire::start() {
    laserLine = gameObject().getComponent<LineRenderer>();
    gunAudio = gameObject().getComponent<AudioSource>();
    if (!laserLine) logUnset("laserLine");
    if (!gunAudio) logUnset("gunAudio");
    showMuzzleFire();
}

void MuzzleFire::showMuzzleFire() {
    if (shouldShow) {
        setFlash(true);
        // At most one shot per show. With an interval of 0.5, shows come about 1 s apart, so a
        // fireRate of 0.25 holds none back, while one of 2 would skip some.
        if (Time::timef() > nextFire) {
            nextFire = Time::timef() + fireRate;
            startRoutine(ShotEffect());
            shoot();
        }
    }
    // Queued even when shouldShow is false, so a later change of the flag takes effect at the next
    // show.
    invoke("hideMuzzleFire", interval);
}

void MuzzleFire::hideMuzzleFire() {
    setFlash(false);
    invoke("showMuzzleFire", interval);
}

Routine MuzzleFire::ShotEffect() {
    if (gunAudio) gunAudio->play();
    if (laserLine) laserLine->setEnabled(true);
    // The line goes out after 0.07 s on its own timer, whatever the flash is doing.
    co_await shotDuration;
    if (laserLine) laserLine->setEnabled(false);
}

void MuzzleFire::shoot() {
    GameObject* cam = fpsCam.get();
    if (!cam) {
        if (!reportedCam_) logUnset("fpsCam");
        reportedCam_ = true;
        return;
    }
    const Transform& aim = cam->transform();
    RaycastHit hit;
    if (!Physics::raycast(aim.position(), aim.forward(), weaponRange, hit)) return;
    // Into the surface that was hit, over the next physics step.
    if (hit.rigidbody) hit.rigidbody->addForce(-hit.normal * hitForce, ForceMode::Force);
    // Looked up from the collider, so a vehicle part without a rigidbody still counts as hit.
    if (hit.collider) {
        if (VehicleHealth* health = VehicleHealth::of(hit.collider->gameObject()))
            health->takeHit();
    }
}

void MuzzleFire::setFlash(bool visible) {
    GameObject* flash = muzzleFire.get();
    if (!flash) {
        if (!reportedFlash_) logUnset("muzzleFire");
        reportedFlash_ = true;
        return;
    }
    flash->setActive(visible);
}

}  // namespace mud::game
