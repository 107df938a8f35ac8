/*
 * Maps names to the addresses of GameConstants members in one constant table, handed out whole as
 * a span or entry by entry to a callback. The entries hold pointers, not copies: a reader sees the
 * present value, and a write through an int or bool pointer changes the live game state. The
 * member's type picks the variant's alternative, so counters become int*, flags bool*, preference
 * keys const std::string_view* and the two composed links const std::string*.
 */
#include "game/state/game_state_fields.h"

#include <array>

#include "game/state/game_constants.h"

namespace mud::game {
namespace {

using GC = GameConstants;

// Constant, so that it is ready before any other file's static initialisation reads it.
constexpr std::array kFields = {
    GameStateField{"activeLevel", &GC::activeLevel},
    GameStateField{"activeCharacter", &GC::activeCharacter},
    GameStateField{"ActiveCar1", &GC::ActiveCar1},
    GameStateField{"ActiveCar2", &GC::ActiveCar2},
    GameStateField{"ActiveCar3", &GC::ActiveCar3},
    GameStateField{"ActiveCar4", &GC::ActiveCar4},
    GameStateField{"isLevelComplete", &GC::isLevelComplete},
    GameStateField{"isLevelFail", &GC::isLevelFail},
    GameStateField{"hitCount", &GC::hitCount},
    GameStateField{"isPlayerPassed", &GC::isPlayerPassed},
    GameStateField{"firstObjectiveCleared", &GC::firstObjectiveCleared},
    GameStateField{"entryCheck", &GC::entryCheck},
    GameStateField{"checkGT", &GC::checkGT},
    GameStateField{"drillerCheck", &GC::drillerCheck},
    GameStateField{"pauseCheck", &GC::pauseCheck},
    GameStateField{"enemyDeadCount", &GC::enemyDeadCount},
    GameStateField{"isEnemyPassed", &GC::isEnemyPassed},
    GameStateField{"isAlert", &GC::isAlert},
    GameStateField{"isLapsActive", &GC::isLapsActive},
    GameStateField{"lastEnemyCheck", &GC::lastEnemyCheck},
    GameStateField{"secondObjectiveCleared", &GC::secondObjectiveCleared},
    GameStateField{"thirdObjectiveCleared", &GC::thirdObjectiveCleared},
    GameStateField{"fourthObjectiveCleared", &GC::fourthObjectiveCleared},
    GameStateField{"fifthObjectiveCleared", &GC::fifthObjectiveCleared},
    GameStateField{"policyPanelOn", &GC::policyPanelOn},
    GameStateField{"privacyCount", &GC::privacyCount},
    GameStateField{"rateUsCount", &GC::rateUsCount},
    GameStateField{"privacy", &GC::privacy},
    GameStateField{"unlockedLevels", &GC::unlockedLevels},
    GameStateField{"currency", &GC::currency},
    GameStateField{"car2", &GC::car2},
    GameStateField{"car3", &GC::car3},
    GameStateField{"car4", &GC::car4},
    GameStateField{"rateUs", &GC::rateUs},
    GameStateField{"packageName", &GC::packageName},
    GameStateField{"marketingPackageName", &GC::marketingPackageName},
    GameStateField{"moreAppsLink", &GC::moreAppsLink},
    GameStateField{"rateUsLink", &GC::rateUsLink},
    GameStateField{"marketingLink", &GC::marketingLink},
    GameStateField{"rewardedAdUnitAndroid", &GC::rewardedAdUnitAndroid},
    GameStateField{"rewardedAdUnitIos", &GC::rewardedAdUnitIos},
    GameStateField{"videoGameIdAndroid", &GC::videoGameIdAndroid},
    GameStateField{"videoGameIdIos", &GC::videoGameIdIos},
};

}  // namespace

// The span views static storage, so it stays valid for the life of the process and callers need
// not copy it.
std::span<const GameStateField> gameStateFields() {
    return kFields;
}

// Calls `add` in table order and returns when the last call has. The pointers in an entry lead to
// static members, so a callback may keep them after the call, as registerStateTypes does in its
// string getters.
void registerGameStateFields(const std::function<void(const GameStateField&)>& add) {
    for (const GameStateField& f : kFields) add(f);
}

}  // namespace mud::game
