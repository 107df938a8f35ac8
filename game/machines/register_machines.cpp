/*
 * Adds the machine component types to the Registry, each under a string equal to its class name.
 * The add is templated on the type, so a new component needs both its header and an add line.
 */
#include "engine/core/registry.h"
#include "game/machines/animation_set.h"
#include "game/machines/back_lights_effect.h"
#include "game/machines/chain_break.h"
#include "game/machines/crane_animations.h"
#include "game/machines/direction_arrow_anim.h"
#include "game/machines/fire_in_reach.h"
#include "game/machines/fork_lifter_controller.h"
#include "game/machines/limiter_panel.h"
#include "game/machines/my_particle_system.h"
#include "game/machines/siren_script.h"
#include "game/machines/water_cannon.h"

namespace mud::game {

void registerMachinesTypes() {
    auto& r = Registry::get();
    // UnsetLog has no line here: it is a plain helper held by components, not a Component itself.
    r.add<MyParticleSystem>("MyParticleSystem");
    r.add<CraneAnimations>("CraneAnimations");
    r.add<ForkLifterController>("ForkLifterController");
    r.add<AnimationSet>("AnimationSet");
    r.add<ChainBreak>("ChainBreak");
    r.add<BackLightsEffect>("BackLightsEffect");
    r.add<SirenScript>("SirenScript");
    r.add<DirectionArrowAnim>("DirectionArrowAnim");
    r.add<FireInReach>("FireInReach");
    r.add<LimiterPanel>("LimiterPanel");
    r.add<WaterCannon>("WaterCannon");
}

}  // namespace mud::game
