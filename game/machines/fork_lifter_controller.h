#pragma once

#include "engine/core/registry.h"
#include "engine/ui/widgets.h"
#include "game/gameplay/game_play_manager.h"
#include "game/machines/unset_log.h"

namespace mud::game {

// Turns a machine part (a forklift's lift) about its local x axis while an on-screen slider
// is held, at the slider's value in degrees per frame. Press and release go through the
// shared flag entryCheck, so every forklift part and the crane limiter follow any slider.
class ForkLifterController : public Component {
public:
    static void describe(Schema<ForkLifterController>& s);

    Ref<Slider> forkSlider;
    float liftValue = 0;       // degrees per frame, a copy of the slider's value
    Ref<GamePlayManager> gpm;  // the gameplay controller; not used here

    // Bound to the slider's value-changed, press and release events in the scene.
    void liftMove();
    void pointerDown();
    void pointerUp();

    void update() override;

private:
    UnsetLog unset_;
};

}  // namespace mud::game
