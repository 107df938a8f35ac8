#pragma once

#include "engine/core/component.h"
#include "engine/core/registry.h"
#include "engine/math/vec.h"

namespace mud {

// Time of day as a fraction of the cycle: 0 and 1 are midnight, 0.5 noon. The sun rises at
// 0.15 and sets at 0.78, so the scene data's evening (0.2) has a low warm sun and 0.8 is
// already dusk. At night the main light is a dim, cool moon. The renderer reads the light
// values from the first live cycle (current()).
class DayNightCycle : public Component {
public:
    static void describe(Schema<DayNightCycle>& s);
    float currentTime = 0.5f;
    float secondsPerDay = 0;  // 0: the time stands still

    static const DayNightCycle* current();

    // Unit vector from the ground towards the main light (the sun, or the moon at night).
    Vec3 sunDirection() const;
    Color sunColor() const;
    float sunIntensity() const;
    Color ambientColor() const;
    float sunElevation() const;  // sine of the sun's height above the horizon, -1..1
    bool isNight() const { return sunElevation() < 0; }

    void update() override;
};

}  // namespace mud
