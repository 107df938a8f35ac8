/*
 * Mirrors this component's enabled state onto its targets, skipping references that are unset or
 * point to a destroyed object.
 */
#include "engine/content/activate_with.h"

namespace mud {

void ActivateWith::describe(Schema<ActivateWith>& s) {
    s.field("targets", &ActivateWith::targets);
}

void ActivateWith::onEnable() {
    set(true);
}
void ActivateWith::onDisable() {
    set(false);
}

void ActivateWith::set(bool active) {
    for (const auto& t : targets) {
        if (t && !t->isDestroyed()) t->setActive(active);
    }
}

}  // namespace mud
