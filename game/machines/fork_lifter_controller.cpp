#include "game/machines/fork_lifter_controller.h"

#include "engine/core/object.h"
#include "game/state/game_constants.h"

namespace mud::game {

void ForkLifterController::describe(Schema<ForkLifterController>& s) {
    s.field("forkSlider", &ForkLifterController::forkSlider);
    s.field("liftValue", &ForkLifterController::liftValue);
    s.field("gpm", &ForkLifterController::gpm);
    s.method("liftMove", &ForkLifterController::liftMove);
    s.method("pointerDown", &ForkLifterController::pointerDown);
    s.method("pointerUp", &ForkLifterController::pointerUp);
}

void ForkLifterController::liftMove() {
    if (forkSlider) {
        liftValue = forkSlider->value();
    } else {
        unset_.report(*this, "forkSlider");
    }
}

void ForkLifterController::pointerDown() {
    GameConstants::entryCheck = false;
}

void ForkLifterController::pointerUp() {
    // Recentring notifies the slider's listeners, which brings liftValue back to 0.
    if (forkSlider) {
        forkSlider->setValue(0);
    } else {
        unset_.report(*this, "forkSlider");
    }
    GameConstants::entryCheck = true;
}

void ForkLifterController::update() {
    if (GameConstants::entryCheck) return;
    // The rate is per frame, not per second: the slider's range is set in those units.
    transform().rotate({liftValue, 0, 0});
}

}  // namespace mud::game
