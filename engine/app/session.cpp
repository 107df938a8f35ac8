#include "engine/app/session.h"

#include "engine/app/launch_options.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene_manager.h"
#include "engine/core/world.h"
#if MUD_HAVE_PREFS
#include "engine/prefs/prefs.h"
#endif

namespace mud {

void Session::start(const LaunchOptions& options, bool windowed) {
    if (!options.contentDir.empty()) SceneManager::setContentDir(options.contentDir);
    if (options.seed) Random::seed(*options.seed);
#if MUD_HAVE_PREFS
    Prefs::open(options.dataDir.empty() ? Prefs::defaultDataDir() : options.dataDir);
#else
    Log::warning("this build has no preferences store yet: nothing is kept between runs");
#endif
    Application::setLaunchesOpener(windowed);
}

bool Session::quit() {
    World::get().quit();
#if MUD_HAVE_PREFS
    return Prefs::save();
#else
    return false;
#endif
}

}  // namespace mud
