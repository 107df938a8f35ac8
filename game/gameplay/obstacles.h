#pragma once

#include <string>

#include "engine/core/registry.h"
#include "game/gameplay/fail_reason.h"

namespace mud::game {

class GamePlayManager;

// A trigger on level content whose own tag picks its role: an "obstacle" that freezes the
// vehicle, blinks and fails the level 3 s after a hit, or an "End" mark that freezes the
// vehicle and completes the level 3 s after it arrives. A hit stops the walker or mover that
// carries the obstacle (a pedestrian, a sheep, a traffic car); with `hitSpeed` set, an arrival
// slower than that (a light touch against a moving car) is no hit.
class Obstacles : public Component {
public:
    static void describe(Schema<Obstacles>& s);

    Ref<GamePlayManager> gpm;
    std::string materialToRender;  // the highlight shown while blinking
    bool isAnimator = false;
    float hitSpeed = 0;  // m/s the vehicle must close in at for a hit; 0: any arrival
    FailReason failReason = FailReason::Crash;  // what the failed panel says was hit

    void changeMaterial();
    void changeMaterial2();
    void LevelFail();
    void Complete();

    void start() override;
    void checkContent(std::vector<std::string>& faults) const override;
    void onTriggerEnter(Collider& other) override;

private:
    void setMaterial(const std::string& material);
    void stopAnimation();
    float closingSpeed(const GameObject& vehicle) const;
    void stopCarrier();
    void setHud(bool visible);
    void shakeCamera();

    std::string objectMaterial;
};

}  // namespace mud::game
