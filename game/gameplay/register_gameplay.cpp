#include "engine/core/registry.h"
#include "game/gameplay/destination_point.h"
#include "game/gameplay/dialog_script.h"
#include "game/gameplay/fly_away.h"
#include "game/gameplay/game_play_manager.h"
#include "game/gameplay/level_manager.h"
#include "game/gameplay/level_records.h"
#include "game/gameplay/obstacles.h"
#include "game/gameplay/proximity_release.h"
#include "game/gameplay/route_hint.h"
#include "game/gameplay/timer.h"

namespace mud::game {

// The controller starts before the level set-up, so that the set-up's freeze of the clock
// follows the controller's reset of it.
constexpr int kGamePlayManagerOrder = -20;
constexpr int kLevelManagerOrder = -10;

void registerGameplayTypes() {
    Registry& r = Registry::get();
    r.add<GamePlayManager>("GamePlayManager", kGamePlayManagerOrder);
    r.add<LevelManager>("LevelManager", kLevelManagerOrder);
    r.add<Timer>("Timer");
    r.add<DialogScript>("DialogScript");
    r.add<DestinationPoint>("DestinationPoint");
    r.add<Obstacles>("Obstacles");
    r.add<LevelRecords>("LevelRecords");
    r.add<RouteHint>("RouteHint");
    r.add<FlyAway>("FlyAway");
    r.add<ProximityRelease>("ProximityRelease");
}

}  // namespace mud::game
