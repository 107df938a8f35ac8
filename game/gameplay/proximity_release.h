#pragma once

#include <string>
#include <vector>

#include "engine/core/registry.h"

namespace mud::game {

// Holds the rigid bodies among this object's children still (kinematic) from the moment it is
// activated until an object tagged `targetTag` comes within `radius` metres, then lets them go
// after `delay` seconds with a starting velocity of `push`: a rock fall that waits for the
// vehicle, wherever on the route the release came from.
class ProximityRelease : public Component {
public:
    static void describe(Schema<ProximityRelease>& s);

    std::string targetTag = "Player";
    float radius = 45;
    float delay = 0;
    Vec3 push;  // world velocity given to each body when released

    bool released() const { return released_; }

    void onEnable() override;
    void update() override;

private:
    void setHeld(bool held);
    // The tagged objects, looked for now and then rather than every frame: a search walks
    // the whole scene, and a level holds several rock falls waiting at once.
    std::vector<Ref<GameObject>> targets_;
    int framesToLook_ = 0;
    bool released_ = false;
    bool approached_ = false;
    float wait_ = 0;
};

}  // namespace mud::game
