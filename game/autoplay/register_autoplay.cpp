/*
 * Gives the engine's autoplay hook a function that runs one session and returns its exit code.
 */
#include "engine/app/autoplay.h"
#include "game/autoplay/autoplay_session.h"

namespace mud::game {

namespace {
int runAutoplay(const AutoplayRequest& request) {
    return AutoplaySession(request).run();
}
}  // namespace

void registerAutoplay() {
    Autoplay::set(&runAutoplay);
}

}  // namespace mud::game
