#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace mud::game {

// One GameConstants field as outside tools see it: its name and where its value lives.
struct GameStateField {
    std::string_view name;
    std::variant<int*, bool*, const std::string*, const std::string_view*> value;
};

// Every field of GameConstants, in declaration order.
std::span<const GameStateField> gameStateFields();

// Hands every field to `add`: the automation driver's game-state bridge registers them so
// that a run can read and set the game state by name.
void registerGameStateFields(const std::function<void(const GameStateField&)>& add);

}  // namespace mud::game
