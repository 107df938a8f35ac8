/*
 * Switches two lamp groups in opposition, starting with the first group lit. showFirstLight and
 * showSecondLight each set the lamps and then schedule the other by name, so the swap repeats
 * without an update method.
 */
#include "game/machines/back_lights_effect.h"

namespace mud::game {

void BackLightsEffect::describe(Schema<BackLightsEffect>& s) {
    s.field("firstLights", &BackLightsEffect::firstLights);
    s.field("secondLights", &BackLightsEffect::secondLights);
    s.field("frequency", &BackLightsEffect::frequency);
    s.method("showFirstLight", &BackLightsEffect::showFirstLight);
    s.method("showSecondLight", &BackLightsEffect::showSecondLight);
}

void BackLightsEffect::start() {
    showFirstLight();
}

void BackLightsEffect::showFirstLight() {
    show(true);
    // At the default 0.5 s the first group is lit until 0.5 s, the second until 1 s, and so on.
    invoke("showSecondLight", frequency);
}

void BackLightsEffect::showSecondLight() {
    show(false);
    invoke("showFirstLight", frequency);
}

void BackLightsEffect::show(bool first) {
    // Both groups follow the first's length: lamps of the second beyond it are left alone.
    for (size_t i = 0; i < firstLights.size(); ++i) {
        setEntryActive(unset_, *this, "firstLights", firstLights, i, first);
        setEntryActive(unset_, *this, "secondLights", secondLights, i, !first);
    }
}

}  // namespace mud::game
