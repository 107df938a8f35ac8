#pragma once

#include "engine/core/registry.h"

namespace mud::game {

// F5 switches between full-screen at the display's resolution and a 1280 x 720 window. It rides
// on the surviving music object, so the key works in every scene.
class FullScreenOption : public Component {
public:
    static void describe(Schema<FullScreenOption>& s);

    static constexpr int kWindowWidth = 1280;
    static constexpr int kWindowHeight = 720;

    void update() override;
};

}  // namespace mud::game
