/*
 * Sets up what a run needs before its start scene loads, and winds it down afterwards. Starting
 * claims the data directory before opening the store in it, then takes the render scale from up to
 * three sources, a later one overriding an earlier.
 */
#include "engine/app/session.h"

#include <cstdio>
#include <string>

#include "engine/app/launch_options.h"
#include "engine/app/settings_file.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene_manager.h"
#include "engine/core/world.h"
#include "engine/prefs/prefs.h"
#include "engine/render/render_scale.h"

namespace mud {

bool Session::start(const LaunchOptions& options, bool windowed) {
    if (!options.contentDir.empty()) SceneManager::setContentDir(options.contentDir);
    if (options.seed) Random::seed(*options.seed);
    const std::string dataDir = options.dataDir.empty() ? Prefs::defaultDataDir() : options.dataDir;
    // Two games on one store would each save over the other's progress.
    if (const std::string refused = Prefs::lockDataDir(dataDir); !refused.empty()) {
        std::fprintf(stderr, "mudlark: %s; close it first\n", refused.c_str());
        // The content folder and the seed are already set by now, but the store has not been
        // opened.
        return false;
    }
    Prefs::open(dataDir);
    // The machine's defaults, then the player's choice, then this run's.
    SettingsFile::apply(dataDir);
    RenderScale::loadPreference();
    if (options.renderScale) RenderScale::setChoice(*options.renderScale);
    Application::setLaunchesOpener(windowed);
    return true;
}

bool Session::quit() {
    // The world quits first, so that preferences set by components as they quit are still part of
    // the save.
    World::get().quit();
    return Prefs::save();
}

}  // namespace mud
