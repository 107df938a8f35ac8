#pragma once

#include <vector>

#include "engine/core/registry.h"

namespace mud::game {

// Birds that take off when this component's object is activated: each child of `flock` (the
// birds sitting on the road, in view before the release; this object's own children when
// empty) leaves after a short seeded delay, climbs away along `direction` with a little
// sideways scatter, flapping any children named "WingL" and "WingR". After `lifetime` seconds
// the flock is switched off.
class FlyAway : public Component {
public:
    static void describe(Schema<FlyAway>& s);

    Ref<GameObject> flock;
    Vec3 direction{0, 0, 1};
    float speed = 7;
    float climb = 3;  // metres per second upwards
    float scatter = 2;
    float maxDelay = 0.8f;
    float flapRate = 7;  // wing beats per second
    float lifetime = 10;
    int seed = 1;

    void onEnable() override;
    void update() override;

private:
    struct Bird {
        Ref<GameObject> object;
        Vec3 start;
        Vec3 side;
        float delay;
        float phase;
    };
    std::vector<Bird> birds_;
    float elapsed_ = 0;
};

}  // namespace mud::game
