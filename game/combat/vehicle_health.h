#pragma once

#include "engine/core/registry.h"
#include "game/combat/user_health.h"

namespace mud::game {

// The health of a vehicle under fire in the workshop, shown by a UserHealth's five icons: a
// grenade's blast or a shot that reaches the vehicle takes one. The fifth sends the vehicle
// back to where it started, with all five icons again.
class VehicleHealth : public Component {
public:
    static void describe(Schema<VehicleHealth>& s);

    static constexpr int kLives = 5;  // one for each icon

    Ref<GameObject> vehicle;
    Ref<UserHealth> health;

    // For the weapons: the health of the vehicle that `struck` belongs to, or nullptr.
    static VehicleHealth* of(const GameObject& struck);

    void takeHit();
    void respawn();

    void start() override;

private:
    Vec3 startPosition_;
    Quat startRotation_;
};

}  // namespace mud::game
