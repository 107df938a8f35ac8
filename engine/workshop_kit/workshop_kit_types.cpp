/*
 * Adds the workshop components to the shared registry on the first call; a static flag turns later
 * calls into no-ops.
 */
#include "engine/workshop_kit/workshop_kit_types.h"

#include "engine/core/registry.h"
#include "engine/workshop_kit/respawn.h"
#include "engine/workshop_kit/rocker.h"
#include "engine/workshop_kit/view_switch.h"

namespace mud {

void registerWorkshopKitTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    Registry& r = Registry::get();
    r.add<Rocker>("Rocker");
    r.add<ViewSwitch>("ViewSwitch");
    r.add<Respawn>("Respawn");
}

}  // namespace mud
