#pragma once

#include "engine/core/registry.h"

namespace mud::game {

// A button's way to close a panel that no menu operation closes (the showroom's store panel):
// shows or hides the object it sits on.
class PanelSwitch : public Component {
public:
    static void describe(Schema<PanelSwitch>& s);

    void show(bool shown);
};

}  // namespace mud::game
