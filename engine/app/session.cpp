/*
 * Brackets a run: start sets up content, randomness and preferences ahead of the first scene, and
 * quit closes the world and saves.
 */
#include "engine/app/session.h"

#include "engine/app/launch_options.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene_manager.h"
#include "engine/core/world.h"
#include "engine/prefs/prefs.h"

namespace mud {

void Session::start(const LaunchOptions& options, bool windowed) {
    if (!options.contentDir.empty()) SceneManager::setContentDir(options.contentDir);
    if (options.seed) Random::seed(*options.seed);
    Prefs::open(options.dataDir.empty() ? Prefs::defaultDataDir() : options.dataDir);
    Application::setLaunchesOpener(windowed);
}

bool Session::quit() {
    // Quitting comes before saving so that preferences changed in onApplicationQuit still reach
    // the disk.
    World::get().quit();
    return Prefs::save();
}

}  // namespace mud
