#pragma once

#include <string>

#include "engine/content/polyline.h"
#include "engine/core/registry.h"
#include "game/autopilot/hazard_scan.h"

namespace mud {
class CarController;
}

namespace mud::game {

class GamePlayManager;
class MyParticleSystem;

// Drives the player's vehicle along the active level's route ("Route" under the level's
// content root) with the inputs a player has: it switches the HUD to the touch buttons and
// holds the steering, accelerator, brake, handbrake and water axes those buttons hold. It
// slows for bends, waits for released hazards to clear the road, stops in front of a fire and
// sprays it out, dismisses the objective box, and when the vehicle is stuck it backs off and,
// failing that, presses the HUD's reset button.
class Autopilot : public Component {
public:
    enum class Mode { Waiting, Driving, Yielding, Spraying, Reversing, Finished };
    static void describe(Schema<Autopilot>& s);

    Ref<GamePlayManager> gpm;  // the scene's controller when empty
    float cruiseSpeed = 16;    // metres per second on the straight
    float cornerGrip = 4.5f;   // sideways acceleration allowed in bends, m/s^2
    float brakingRate = 4.5f;  // deceleration planned for, m/s^2
    float dialogPause = 1.0f;  // real seconds a message stays before it is dismissed

    Mode mode() const { return mode_; }
    std::string modeName() const;
    // Metres along the route, and its length.
    float progress() const { return along_; }
    float routeLength() const { return route_.length(); }
    int resets() const { return resets_; }

    void start() override;
    void update() override;
    void onDisable() override;

private:
    struct Controls {
        float accelerate = 0, brake = 0, steer = 0;
        bool handbrake = false, water = false;
    };

    bool prepare();
    void dismissMessages();
    float speedLimit(float speed) const;
    float steerTowards(Vec3 target) const;
    MyParticleSystem* fireAhead(float& distance) const;
    bool fireInSights(const MyParticleSystem& fire) const;
    float yieldDistance(float speed) const;
    float avoidanceOffset() const;  // metres to the right of the route
    void watchForStuck(float speed, float wanted, float dt);
    void apply(const Controls& c) const;
    void release() const;

    HazardScan scan_;
    std::vector<Ref<MyParticleSystem>> fires_;  // on or off, as of the last walk
    int scansSinceFireWalk_ = HazardScan::kScansPerWalk;
    unsigned long firesWalkedAt_ = 0;  // as HazardScan's walks
    Polyline route_;
    Ref<GameObject> car_;
    CarController* controller_ = nullptr;
    float wheelBase_ = 2.5f;
    float along_ = 0;
    Mode mode_ = Mode::Waiting;
    float stuckTime_ = 0;
    float reverseTime_ = 0;
    int stuckStrikes_ = 0;
    int resets_ = 0;
    float scanClock_ = 0;
    float messageShownAt_ = -1;
    bool controlsSwitched_ = false;
};

}  // namespace mud::game
