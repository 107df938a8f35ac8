#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/registry.h"

namespace mud {

// An on-screen button (pedal, left or right) that holds a virtual axis at `value` while
// a finger (or pointer 0) is down on it. Buttons sharing an axis add up: left and right cancel out.
class AxisButton : public Component {
public:
    static void describe(Schema<AxisButton>& s);
    std::string axis = "Accelerate";
    float value = 1;
    // Set by the game while the button is worth pressing now (the water button with a fire
    // in reach): the picture pulses.
    bool pulse = false;
    bool held() const { return held_; }

    void onEnable() override;
    void update() override;
    void onDisable() override;
    void onDestroy() override;

private:
    void write() const;
    void showPicture();
    bool held_ = false;
};

}  // namespace mud
