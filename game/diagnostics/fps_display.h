#pragma once

#include <string>

#include "engine/core/registry.h"
#include "engine/ui/widgets.h"

namespace mud::game {

// Measures the frame rate over windows of game time and draws it as a white strip along the
// bottom edge of the screen, one tenth of the screen high.
class FpsDisplay : public Component {
public:
    static void describe(Schema<FpsDisplay>& s);

    float interval = 0.2f;  // seconds of game time per measuring window
    float startTime = 0;    // the first window starts at game time 0, not at this start
    float dt = 0;
    int flameCnt = 0;
    int fps = 0;

    // What onGUI draws, for the current screen size.
    struct Readout {
        Rect rect;
        float fontSize = 0;
        std::string text;
    };
    Readout readout() const;

    void lateUpdate() override;
    void onGUI() override;
};

}  // namespace mud::game
