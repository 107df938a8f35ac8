#pragma once

#include "engine/core/registry.h"

namespace mud::game {

// Carried by the loading screen for the designer's radial bar; it has no behaviour of its own.
class RadialLoadingBar : public Component {
public:
    static void describe(Schema<RadialLoadingBar>& s);

    Ref<GameObject> loadingBar;

private:
    [[maybe_unused]] float currentAmount = 0;
    [[maybe_unused]] float speed = 0;
};

}  // namespace mud::game
