/*
 * Puts a test back where a new process would start, by running the engine parts' own resets and
 * rewriting the game-state fields from a snapshot. The engine reset leaves the preferences alone,
 * so a simulated restart can keep them; resetEngine adds an empty store on top. Game state is
 * separate: a caller who wants both also calls resetGameState.
 */
#include "support/process_state.h"

#include <variant>
#include <vector>

#include "engine/ads/ad_sdk.h"
#include "engine/audio/audio_engine.h"
#include "engine/audio/audio_source.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/platform/haptics.h"
#include "engine/prefs/prefs.h"
#include "engine/render/render_settings.h"
#include "engine/ui/widgets.h"
#include "game/ads/varo_ad_handler.h"
#include "game/state/game_state_fields.h"
#include "support/probe.h"

namespace mud::test {
namespace {

// The game state as a new process has it, taken before any test touches it. The strings are
// constants and need no copy.
struct GameStateSnapshot {
    std::vector<int> ints;
    std::vector<bool> bools;

    static GameStateSnapshot take() {
        GameStateSnapshot s;
        for (const game::GameStateField& f : game::gameStateFields()) {
            // The two lists hold bare values in the order the fields are visited; a field of
            // another type adds nothing.
            if (auto* i = std::get_if<int*>(&f.value)) s.ints.push_back(**i);
            if (auto* b = std::get_if<bool*>(&f.value)) s.bools.push_back(**b);
        }
        return s;
    }
    // Walks the field list again and matches values by position, so the list must keep its order
    // and types after take().
    void restore() const {
        size_t i = 0, b = 0;
        for (const game::GameStateField& f : game::gameStateFields()) {
            if (auto* p = std::get_if<int*>(&f.value)) **p = ints[i++];
            if (auto* p = std::get_if<bool*>(&f.value)) **p = bools[b++];
        }
    }
};
const GameStateSnapshot kNewProcess = GameStateSnapshot::take();

}  // namespace

void resetEngineKeepingStore() {
    registerProbes();
    World::get().reset();
    SceneManager::setContentDir(MUD_FIXTURES_DIR "/content");
    Time::reset();
    Time::setTimeScale(1);
    Input::reset();
    Screen::reset();
    Application::reset();
    Application::setLaunchesOpener(false);
    AdSdk::reset();
    AudioEngine::get().reset();
    AudioListener::setPause(false);
    RenderSettings::reset();
    Haptics::reset();
    UISystem::get().setPointerCaptured(false);
    // Log and events go last, so nothing the resets above may have recorded reaches the next test.
    Log::clear();
    events().clear();
}

void resetEngine() {
    resetEngineKeepingStore();
    Prefs::openInMemory();
}

void resetGameState() {
    kNewProcess.restore();
    game::VaroAdHandler::cab = {};
}

}  // namespace mud::test
