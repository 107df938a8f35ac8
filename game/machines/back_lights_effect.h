#pragma once

#include <vector>

#include "engine/core/registry.h"
#include "engine/render/light.h"
#include "game/machines/unset_log.h"

namespace mud::game {

// Two groups of lamps lit in turn, paired by index: hazard blinkers, brake lights.
class BackLightsEffect : public Component {
public:
    static void describe(Schema<BackLightsEffect>& s);

    std::vector<Ref<Light>> firstLights;
    std::vector<Ref<Light>> secondLights;  // at least as long as firstLights
    float frequency = 0.5f;                // seconds each group stays lit

    void showFirstLight();
    void showSecondLight();

    void start() override;

private:
    void show(bool first);
    UnsetLog unset_;
};

}  // namespace mud::game
