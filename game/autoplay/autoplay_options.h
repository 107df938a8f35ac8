#pragma once

#include <string>

#include "engine/app/launch_options.h"

namespace mud::game {

// The game's side of `--levels` and `--vehicle`: the engine reads the numbers, the catalogue
// says which levels and vehicles there are. One line saying what is wrong, "" when nothing is.
[[nodiscard]] std::string checkAutoplayOptions(const LaunchOptions& options);

}  // namespace mud::game
