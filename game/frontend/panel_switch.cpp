/*
 * Forwards the flag to the component's own object, so false hides that object.
 */
#include "game/frontend/panel_switch.h"

#include "engine/core/object.h"

namespace mud::game {

void PanelSwitch::describe(Schema<PanelSwitch>& s) {
    s.method("show", &PanelSwitch::show);
}

void PanelSwitch::show(bool shown) {
    gameObject().setActive(shown);
}

}  // namespace mud::game
