// Completes levels over and over so that a test can kill it at any moment. With no countdown
// in the scene each completion pays 400 coins and unlocks the next level, so a store that
// holds one without the other is a torn save. Prints "started" before opening the store,
// then the unlocked count once each completion has returned.
#include <cstdio>
#include <string>

#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/prefs/prefs.h"
#include "game/gameplay/game_play_manager.h"
#include "game/register_game.h"
#include "game/state/game_constants.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: completion_crash_writer DATA_DIR\n");
        return 2;
    }
    using GC = mud::game::GameConstants;
    mud::registerEngineTypes();
    mud::game::registerGameTypes();
    std::printf("started\n");
    std::fflush(stdout);
    // The bare controller logs its unset references on every completion.
    if (!std::freopen("/dev/null", "w", stderr)) return 1;
    mud::Prefs::open(argv[1]);
    mud::GameObject* object = mud::World::get().createObject("GamePlayManager");
    auto& manager = object->addComponent<mud::game::GamePlayManager>();
    // Bounded, in case the test that runs it is gone; the coins stay exact in a float.
    constexpr int kMaxCompletions = 20000;
    for (int n = 0; n < kMaxCompletions; ++n) {
        GC::activeLevel = mud::Prefs::getInt(GC::unlockedLevels, 1);
        manager.LevelComplete();
        std::printf("%d\n", mud::Prefs::getInt(GC::unlockedLevels));
        std::fflush(stdout);
    }
    return 0;
}
