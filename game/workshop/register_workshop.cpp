#include "engine/core/registry.h"
#include "game/workshop/respawn.h"
#include "game/workshop/rocker.h"
#include "game/workshop/view_switch.h"

namespace mud::game {

// The workshop's stage hands: the joint rocker, the camera-view switch and the prefab
// respawner.
void registerWorkshopTypes() {
    Registry& r = Registry::get();
    r.add<Rocker>("Rocker");
    r.add<ViewSwitch>("ViewSwitch");
    r.add<Respawn>("Respawn");
}

}  // namespace mud::game
