#pragma once

#include "engine/core/registry.h"
#include "game/gameplay/fail_reason.h"

namespace mud::game {

class GamePlayManager;

// A trigger volume whose own tag picks its role: "Finish" completes the level 1.55 s after
// the vehicle arrives, "End" fails it at once, "Animal" is a checkpoint that releases the
// level's next hazard whatever enters it.
class DestinationPoint : public Component {
public:
    static void describe(Schema<DestinationPoint>& s);

    Ref<GamePlayManager> gpm;
    FailReason failReason = FailReason::OffRoad;  // what an "End" area is, for the failed panel

    void LevelComplete();

    void onTriggerEnter(Collider& other) override;

private:
    void reachFinish();
    void passCheckpoint();

    bool oneTimeCheck = false;
};

}  // namespace mud::game
