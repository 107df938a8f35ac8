/*
 * Holds the parsed launch numbers against the catalogue's upper bounds, levels before vehicle, and
 * returns at the first one exceeded, so one message comes back even when both are too high.
 */
#include "game/autoplay/autoplay_options.h"

#include "game/state/catalogue.h"

namespace mud::game {

std::string checkAutoplayOptions(const LaunchOptions& options) {
    if (options.lastLevel > kLevelCount) {
        // Equal ends are echoed as one number, a range as A-B.
        const std::string asked =
            options.firstLevel == options.lastLevel
                ? std::to_string(options.lastLevel)
                : std::to_string(options.firstLevel) + "-" + std::to_string(options.lastLevel);
        return "--levels: expected A-B with 1 <= A <= B <= " + std::to_string(kLevelCount) +
               " (or one level N), got '" + asked + "'";
    }
    if (options.vehicle > kVehicleCount) {
        return "--vehicle: expected a vehicle number from 1 to " + std::to_string(kVehicleCount) +
               ", got '" + std::to_string(options.vehicle) + "'";
    }
    return "";
}

}  // namespace mud::game
