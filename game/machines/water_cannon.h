#pragma once

#include <string>

#include "engine/core/registry.h"

namespace mud::game {

// The roof water cannon of a vehicle: sprays its ParticleSystem (and plays its AudioSource,
// if any) while the on-screen water button holds the virtual axis `axis`, or while `key` is
// held on a keyboard. The autopilot writes the same axis.
class WaterCannon : public Component {
public:
    static void describe(Schema<WaterCannon>& s);

    std::string axis = "Water";
    std::string key = "F";

    bool spraying() const { return spraying_; }

    void start() override;
    void update() override;
    void onDisable() override;

private:
    void setSpraying(bool on);
    bool spraying_ = false;
};

}  // namespace mud::game
