#pragma once

#include <string>
#include <vector>

#include "engine/core/registry.h"

namespace mud::game {

class GamePlayManager;

// Turns the shared gameplay scene into the chosen level with the chosen vehicle: activates
// the vehicle, applies the level's row (content, world, sky, weather, light), moves the
// vehicle to the start and opens the briefing with the game frozen. It also holds the
// per-level hazards that the checkpoints and the briefing release.
class LevelManager : public Component {
public:
    static void describe(Schema<LevelManager>& s);

    int level = 1;
    int character = 1;
    bool testMode = false;
    Ref<GamePlayManager> gpm;
    std::vector<Ref<GameObject>> levels;
    std::vector<Ref<GameObject>> startingPoints;
    Ref<GameObject> Car1;
    Ref<GameObject> Car2;
    Ref<GameObject> Car3;
    Ref<GameObject> Car4;
    std::vector<Ref<GameObject>> headLights;
    std::vector<Ref<GameObject>> rainStorm;
    std::vector<Ref<GameObject>> weatherSound;
    std::vector<std::string> weatherCubeMaps;
    Ref<GameObject> level1Sheeps;
    Ref<GameObject> level2Pigeons;
    Ref<GameObject> level3Stones;
    Ref<GameObject> level4Pigeons;
    Ref<GameObject> level5Stones;
    Ref<GameObject> level5Sheeps;
    Ref<GameObject> level6Pigeons;
    Ref<GameObject> level7Stones1;
    Ref<GameObject> level7Stones2;
    Ref<GameObject> level7Sheeps;
    Ref<GameObject> level8Stones;
    Ref<GameObject> level8Sheeps;
    Ref<GameObject> level9Pigeon1;
    Ref<GameObject> level9Pigeon2;
    Ref<GameObject> level9Pigeon3;
    Ref<GameObject> level10FinishLine;
    std::vector<Ref<GameObject>> winningCamera;
    std::vector<Ref<GameObject>> level10Objects;

    void loadLevel();
    void startFade();

    void awake() override;
    void start() override;

    // Element `i` of one of the arrays above, or null with a line naming the field and index.
    GameObject* element(const std::vector<Ref<GameObject>>& array, const char* field,
                        size_t i) const;

private:
    void activateVehicles();
};

}  // namespace mud::game
