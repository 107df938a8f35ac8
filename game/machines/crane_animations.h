#pragma once

#include "engine/core/registry.h"
#include "game/machines/unset_log.h"

namespace mud::game {

// Keeps the moving joints of the selected work machine (1 cutter, 2 hammer, 3 excavator,
// 4 truck basket) each on its one local axis and inside its limits, every frame unless a
// machine slider has been released (entryCheck); and switches the drill.
class CraneAnimations : public Component {
public:
    static void describe(Schema<CraneAnimations>& s);

    Ref<GameObject> cutterMainBody, cutterHand, cutterTool;
    Ref<GameObject> hammerMainBody, hammerHand, hammerTool;
    Ref<GameObject> excavatorMainBody, excavatorHand, excavatorTool, excavatorScoop;
    Ref<GameObject> truckBasket;
    Ref<GameObject> drill;  // its Animator has the bool parameter "isTrue"

    void playDrill(bool val);
    void playCytter(bool val);

    void update() override;

private:
    UnsetLog unset_;
};

}  // namespace mud::game
