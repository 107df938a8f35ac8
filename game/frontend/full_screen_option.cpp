/*
 * Polls F5 each frame and picks the new mode from the screen's current state, so it needs no flag
 * of its own.
 */
#include "game/frontend/full_screen_option.h"

#include "engine/core/input.h"

namespace mud::game {

void FullScreenOption::describe(Schema<FullScreenOption>&) {}

void FullScreenOption::update() {
    if (!Input::getKeyDown(Key::F5)) return;
    if (Screen::fullScreen()) {
        Screen::setResolution(kWindowWidth, kWindowHeight, false);
    } else {
        Screen::setResolution(Screen::displayWidth(), Screen::displayHeight(), true);
    }
}

}  // namespace mud::game
