#pragma once

#include <string_view>

#include "engine/core/component.h"
#include "engine/core/registry.h"

namespace mud {

// The on-screen driving controls' global mode, and the component that shows the group of
// controls for it. The mode is not stored; it lasts for the process.
class MobileControls : public Component {
public:
    enum class Mode { TouchButtons, SteeringWheel };
    static inline Mode mode = Mode::SteeringWheel;

    // Virtual axes the on-screen controls write and CarController reads.
    static constexpr std::string_view kSteerAxis = "Steer";            // -1..1
    static constexpr std::string_view kAccelerateAxis = "Accelerate";  // 0..1
    static constexpr std::string_view kBrakeAxis = "Brake";            // 0..1
    static constexpr std::string_view kHandbrakeAxis = "Handbrake";    // 0 or 1

    static void describe(Schema<MobileControls>& s);
    Ref<GameObject> touchButtons;   // left and right buttons
    Ref<GameObject> steeringWheel;  // the wheel

    void update() override;

private:
    bool loggedButtons_ = false;
    bool loggedWheel_ = false;
};

}  // namespace mud
