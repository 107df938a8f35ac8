#pragma once

#include <array>
#include <string_view>

#include "game/state/game_constants.h"

namespace mud::game {

// What the game offers, in one place: how many levels there are, and the vehicles the
// showroom sells, by the number activeCharacter counts them with.
inline constexpr int kLevelCount = 10;

struct VehicleOffer {
    int number;
    std::string_view ownedKey;  // the preference that marks it bought; empty: free, always owned
    float price;                // coins
};

inline constexpr std::array<VehicleOffer, 4> kVehicleOffers = {{
    {1, {}, 0.0f},
    {2, GameConstants::car2, 1500.0f},
    {3, GameConstants::car3, 3000.0f},
    {4, GameConstants::car4, 5000.0f},
}};

inline constexpr int kVehicleCount = static_cast<int>(kVehicleOffers.size());

}  // namespace mud::game
