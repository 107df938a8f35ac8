#pragma once

#include <memory>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/registry.h"
#include "engine/core/scene_manager.h"
#include "engine/ui/widgets.h"

namespace mud::game {

// Level selection: locks the levels not yet reached, records the picked level and starts
// gameplay, at once or behind a loading screen that follows the load.
class LevelSelection : public Component {
public:
    static void describe(Schema<LevelSelection>& s);

    static constexpr float kMusicVolume = 1.0f;

    Ref<AudioSource> btnSound;
    // One lock icon per level, in level order; each is a child of its level's button.
    std::vector<Ref<GameObject>> locks;
    Ref<GameObject> selectionBtn;
    Ref<GameObject> storeDialog;
    Ref<GameObject> storePanel;
    Ref<GameObject> loading;
    Ref<Slider> loadslider;

    std::shared_ptr<AsyncOperation> async;

    void awake() override;
    void start() override;
    void update() override;

    void checkLevelsAreLocked();
    bool checkIfLocked(int leveltoCheck);
    void selectLevel(int num);
    void deselectLevel();
    void storeActive();
    void storeDeactive();
    void toGamePlay();
    void LoadScreen();
    void toCharacterSelection();
    void toVehicleSelection();
    void toModeSelection();
    void toMainMenu();

private:
    void toScene(const char* scene);
};

}  // namespace mud::game
