#pragma once

#include "engine/core/registry.h"
#include "engine/ui/widgets.h"

namespace mud::game {

// The crane limiter's controls: a button that chooses the machine it holds (the chosen
// vehicle's number, 1 to 4) and a line that says whether it holds it now. Letting go of the
// fork slider rests the limiter until the slider is held again; the line says so. The choice
// shares the chosen vehicle's number, which is given back when the workshop is left.
class LimiterPanel : public Component {
public:
    static void describe(Schema<LimiterPanel>& s);

    Ref<Text> choice;  // the button's label: which machine
    Ref<Text> state;   // on, or resting and how to wake it

    void chooseNext();

    void awake() override;
    void update() override;
    void onDestroy() override;

private:
    int vehicleOnEntry_ = 0;
};

}  // namespace mud::game
