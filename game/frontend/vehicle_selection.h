#pragma once

#include "engine/audio/audio_source.h"
#include "engine/core/registry.h"
#include "engine/ui/widgets.h"

namespace mud::game {

// The simple two-car chooser: pages between a large and a small car and hands the choice to
// level selection through activeCharacter. Knows nothing of prices, locks or the showroom.
class VehicleSelection : public Component {
public:
    static void describe(Schema<VehicleSelection>& s);

    static constexpr int kLargeCar = 1;
    static constexpr int kSmallCar = 2;
    static constexpr const char* kLargeCarName = "Luxury Saloon";
    static constexpr const char* kSmallCarName = "HunchBack Coupe";

    Ref<AudioSource> btnSound;
    Ref<GameObject> largeCar;
    Ref<GameObject> smallCar;
    Ref<Text> carName;

    void start() override;
    void update() override;

    void nextCar();
    void prevCar();
    void toLevelSelection();
    void toMainMenu();

private:
    int currentCar = 0;
    bool unsetReported_ = false;
};

}  // namespace mud::game
