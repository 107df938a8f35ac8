/*
 * Adds the three traffic component types to the engine's registry, each under its class name as a
 * string.
 */
#include "engine/core/registry.h"
#include "game/traffic/my_way_point.h"
#include "game/traffic/straight_traffic.h"
#include "game/traffic/straight_tram.h"

namespace mud::game {

void registerTrafficTypes() {
    auto& r = Registry::get();
    r.add<MyWayPoint>("MyWayPoint");
    r.add<StraightTraffic>("StraightTraffic");
    r.add<StraightTram>("StraightTram");
}

}  // namespace mud::game
