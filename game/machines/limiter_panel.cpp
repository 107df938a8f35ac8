/*
 * Steps the limiter's machine number and writes two lines of text about it. The number lives in
 * GameConstants::activeCharacter: awake saves it, chooseNext changes it, update reads it each
 * frame, and onDestroy puts the saved one back, so a choice made here does not outlast the panel.
 */
#include "game/machines/limiter_panel.h"

#include <array>
#include <string>

#include "game/state/game_constants.h"

namespace mud::game {
namespace {

constexpr std::array<const char*, 4> kMachines = {"CUTTER", "HAMMER", "EXCAVATOR", "BASKET"};

const char* machineName(int number) {
    return number >= 1 && number <= static_cast<int>(kMachines.size()) ? kMachines[number - 1]
                                                                       : "NONE";
}

}  // namespace

void LimiterPanel::describe(Schema<LimiterPanel>& s) {
    s.field("choice", &LimiterPanel::choice);
    s.field("state", &LimiterPanel::state);
    s.method("chooseNext", &LimiterPanel::chooseNext);
}

void LimiterPanel::chooseNext() {
    int& chosen = GameConstants::activeCharacter;
    // Steps through 1, 2, 3, 4 and round to 1; a number outside that range, such as 0, also goes
    // to 1.
    chosen = chosen >= 1 && chosen < static_cast<int>(kMachines.size()) ? chosen + 1 : 1;
}

void LimiterPanel::awake() {
    vehicleOnEntry_ = GameConstants::activeCharacter;
}

void LimiterPanel::onDestroy() {
    GameConstants::activeCharacter = vehicleOnEntry_;
}

void LimiterPanel::update() {
    const char* machine = machineName(GameConstants::activeCharacter);
    if (choice) choice->text = std::string("LIMIT: ") + machine;
    if (state) {
        state->text = GameConstants::entryCheck ? "Limiter resting: hold the fork slider to wake it"
                                                : std::string("Limiter holds the ") + machine;
    }
}

}  // namespace mud::game
