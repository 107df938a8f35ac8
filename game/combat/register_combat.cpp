/*
 * Adds the combat components to the shared registry, each under a string equal to its class name.
 * The strings are separate from the C++ identifiers, so renaming a class leaves its registered
 * name unchanged until the string is edited too.
 */
#include "engine/core/registry.h"
#include "game/combat/aim_script.h"
#include "game/combat/grenade.h"
#include "game/combat/ik_handling.h"
#include "game/combat/muzzle_fire.h"
#include "game/combat/player_detect.h"
#include "game/combat/players_health.h"
#include "game/combat/sensor_lamp.h"
#include "game/combat/user_health.h"
#include "game/combat/vehicle_health.h"

namespace mud::game {

void registerCombatTypes() {
    Registry& r = Registry::get();
    r.add<MuzzleFire>("MuzzleFire");
    r.add<AimScript>("AimScript");
    r.add<IKHandling>("IKHandling");
    r.add<Grenade>("Grenade");
    r.add<PlayerDetect>("PlayerDetect");
    r.add<UserHealth>("UserHealth");
    r.add<PlayersHealth>("PlayersHealth");
    r.add<VehicleHealth>("VehicleHealth");
    r.add<SensorLamp>("SensorLamp");
}

}  // namespace mud::game
