/*
 * Registers the engine's and the game's types once, before GoogleTest runs the tests in this
 * process.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "game/register_game.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    mud::Log::setEcho(false);
    mud::registerEngineTypes();
    mud::game::registerGameTypes();
    return RUN_ALL_TESTS();
}
