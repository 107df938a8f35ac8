#include "game/frontend/bg_sound_controller.h"

namespace mud::game {

void BgSoundController::describe(Schema<BgSoundController>&) {}

void BgSoundController::awake() {
    if (instance && instance.get() != this) {
        // Deactivated first, so the newcomer's music never starts, not even for the one
        // frame before the end-of-frame destroy.
        gameObject().setActive(false);
        destroy(&gameObject());
        return;
    }
    instance = this;
    dontDestroyOnLoad(&gameObject());
}

}  // namespace mud::game
