#pragma once

#include "engine/app/launch_options.h"

namespace mud {

// Runs the program as the command line asked: windowed, headless, driven, autoplay or a tool.
// The engine's and the game's component types are registered before. Returns the exit code.
int runProgram(const LaunchOptions& options);

}  // namespace mud
