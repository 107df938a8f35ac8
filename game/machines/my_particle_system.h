#pragma once

#include "engine/core/registry.h"
#include "game/gameplay/game_play_manager.h"

namespace mud::game {

// A fire put out by the water hose: every particle hit counts into the shared hitCount; the
// flames step down on the 26th and 51st hit and go out on the 101st, and then the level
// completes, moves on to its second fire, or simply plays on, as the level's row says.
class MyParticleSystem : public Component {
public:
    static void describe(Schema<MyParticleSystem>& s);

    Ref<GameObject> fireHigh, fireMedium, fireLow;
    Ref<GamePlayManager> gpm;
    float val = 0;  // the latest hit's 0-based number

    bool burning() const;  // some stage of its flames is on show

    // Scheduled by name once the fire is out.
    void completeScene();
    void returnToGame();
    void levelcomplete();

    void onParticleCollision(GameObject& other) override;

private:
    void setActive(const Ref<GameObject>& object, const char* field, bool active);
    void showMainCanvas(bool visible);
    void showSecondObjective();
};

}  // namespace mud::game
