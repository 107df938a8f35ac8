/*
 * Plays the click and loads the scene named by the caller; an unset sound is logged and the load
 * still follows.
 */
#include "game/frontend/scene_link.h"

#include "engine/core/scene_manager.h"
#include "game/frontend/menu_steps.h"

namespace mud::game {

void SceneLink::describe(Schema<SceneLink>& s) {
    s.field("btnSound", &SceneLink::btnSound);
    s.method("open", &SceneLink::open);
}

void SceneLink::open(std::string scene) {
    play(*this, btnSound, "btnSound");
    SceneManager::load(scene);
}

}  // namespace mud::game
