#pragma once

#include "engine/core/registry.h"

namespace mud {
class AudioSource;
class LineRenderer;
}  // namespace mud

namespace mud::game {

// An endless show/hide cycle of a muzzle flash. Each show may fire one ray shot from the
// aiming object that pushes the body it hits, with a sound and a brief shot line. The cycle
// drives itself through timed calls of showMuzzleFire and hideMuzzleFire by name.
class MuzzleFire : public Component {
public:
    static void describe(Schema<MuzzleFire>& s);

    Ref<GameObject> muzzleFire;  // the flash
    float interval = 0.5f;       // from a show to the next hide, and from a hide to the next show
    bool shouldShow = false;     // false: the cycle runs but nothing shows or fires
    float fireRate = 0.25f;      // minimum seconds between two shots
    float weaponRange = 50;
    float hitForce = 100;
    Ref<GameObject> fpsCam;  // the shot starts here and runs along its forward axis
    const Seconds shotDuration{0.07f};
    Ref<AudioSource> gunAudio;    // found on this object at start
    Ref<LineRenderer> laserLine;  // found on this object at start; only shown and hidden
    float nextFire = 0;           // game time after which the next shot is allowed

    void showMuzzleFire();
    void hideMuzzleFire();
    Routine ShotEffect();

    void start() override;

private:
    void shoot();
    void setFlash(bool visible);

    bool reportedFlash_ = false;
    bool reportedCam_ = false;
};

}  // namespace mud::game
