/*
 * Parses the command line, lets the autoplay check veto it, and exits with code 2 and a stderr
 * message on any error; otherwise registers engine and game types, then runs the program.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "engine/app/launch_options.h"
#include "engine/app/program.h"
#include "engine/core/registry.h"
#include "game/autoplay/autoplay_options.h"
#include "game/register_game.h"

int main(int argc, char** argv) {
    mud::LaunchParse parsed =
        mud::parseLaunchOptions(std::vector<std::string>(argv + 1, argv + argc));
    // The first error wins: the autoplay check sees only options that parsed.
    if (parsed.error.empty()) parsed.error = mud::game::checkAutoplayOptions(parsed.options);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "mudlark: %s (see mudlark --help)\n", parsed.error.c_str());
        return 2;
    }
    mud::registerEngineTypes();
    mud::game::registerGameTypes();
    mud::game::registerGameSystems();
    return mud::runProgram(parsed.options);
}
