#pragma once

#include <string>

#include "engine/core/registry.h"
#include "game/gameplay/fail_reason.h"

namespace mud::game {

class GamePlayManager;

// A trigger on level content whose own tag picks its role: an "obstacle" that freezes the
// vehicle, blinks and fails the level 3 s after a hit, or an "End" mark that freezes the
// vehicle and completes the level 3 s after it arrives.
class Obstacles : public Component {
public:
    static void describe(Schema<Obstacles>& s);

    Ref<GamePlayManager> gpm;
    std::string materialToRender;  // the highlight shown while blinking
    bool isAnimator = false;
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
    void setHud(bool visible);
    void shakeCamera();

    std::string objectMaterial;
};

}  // namespace mud::game
