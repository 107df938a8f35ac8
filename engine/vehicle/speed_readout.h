#pragma once

#include "engine/core/registry.h"
#include "engine/ui/widgets.h"

namespace mud {

class CarController;

// The speedometer of the on-screen controls: the speed of the vehicle being driven (the
// active CarController, or `car` when set), in whole km/h, in the Text on its own object.
class SpeedReadout : public Component {
public:
    static void describe(Schema<SpeedReadout>& s);

    static constexpr float kKmhPerMetrePerSecond = 3.6f;

    Ref<CarController> car;
    std::string unit = " km/h";

    int shownSpeed() const { return shown_; }

    void update() override;

private:
    Ref<CarController> found_;
    int shown_ = -1;
};

}  // namespace mud
