#pragma once

#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/registry.h"

namespace mud {

// The on-screen driving controls' global choices, and the component that shows the group of
// controls for the mode and puts them on the chosen side. The choices last for the process;
// the game keeps them in its settings.
class MobileControls : public Component {
public:
    // Tilt steers by turning the device, where it reports that (Input::deviceTilt); without a
    // report the wheel shows instead, so that the car can always be steered.
    enum class Mode { TouchButtons, SteeringWheel, Tilt };
    // The mode the control switch selects after `m`: wheel, arrows, tilt where there is one.
    static Mode next(Mode m);
    static inline Mode mode = Mode::SteeringWheel;
    // Pedals on the left, steering on the right.
    static inline bool mirrored = false;
    // How far the wheel turns the car per degree dragged, and how fast the arrows reach full
    // lock: 1 as laid out, more turns sooner.
    static constexpr float kMinSensitivity = 0.5f;
    static constexpr float kMaxSensitivity = 2.0f;
    static inline float steerSensitivity = 1.0f;
    // The player's vehicle accelerates unless the brake is held.
    static inline bool autoThrottle = false;

    // Virtual axes the on-screen controls write and CarController reads.
    static constexpr std::string_view kSteerAxis = "Steer";            // -1..1
    static constexpr std::string_view kAccelerateAxis = "Accelerate";  // 0..1
    static constexpr std::string_view kBrakeAxis = "Brake";            // 0..1
    static constexpr std::string_view kHandbrakeAxis = "Handbrake";    // 0 or 1

    static void describe(Schema<MobileControls>& s);
    Ref<GameObject> touchButtons;   // left and right buttons
    Ref<GameObject> steeringWheel;  // the wheel
    // The controls that change sides when mirrored: each one's rectangle is reflected about
    // the screen's vertical centre line (a group moves as one, its insides unchanged).
    std::vector<Ref<GameObject>> mirrorable;

    void update() override;

private:
    void applyMirror();

    bool loggedButtons_ = false;
    bool loggedWheel_ = false;
    bool mirroredNow_ = false;  // what the layout shows, against `mirrored`
};

}  // namespace mud
