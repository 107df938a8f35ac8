#include "game/cameras/my_look_at.h"

#include "engine/core/world.h"
#include "game/gameplay/game_play_manager.h"

namespace mud::game {

void MyLookAt::describe(Schema<MyLookAt>& s) {
    s.field("gpm", &MyLookAt::gpm);
}

void MyLookAt::start() {
    gpm = World::get().findObjectOfType<GamePlayManager>();
    if (!gpm) logUnset("gpm");
}

void MyLookAt::update() {
    if (!gpm) return;
    GameObject* player = gpm->player.get();
    if (!player) {
        // The level set-up may fill it in later; say so once, not every frame.
        if (!reportedPlayer_) logUnset("gpm.player");
        reportedPlayer_ = true;
        return;
    }
    reportedPlayer_ = false;
    transform().lookAt(player->transform().position(), Vec3::up());
}

}  // namespace mud::game
