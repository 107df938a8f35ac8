#pragma once

#include <string_view>

#include "engine/audio/audio_source.h"
#include "engine/core/registry.h"

namespace mud::game {

// The main menu: prepares a fresh install's progress, undoes the pause and freeze that
// gameplay may leave behind, leads to the other menus behind the play-button interstitial,
// opens the store links and confirms exit on the Back key.
class MainMenu : public Component {
public:
    static void describe(Schema<MainMenu>& s);

    static constexpr int kFirstRunUnlockedLevels = 1;
    static constexpr float kFirstRunCoins = 500.0f;

    Ref<AudioSource> btnSound;
    Ref<GameObject> exitPanel;

    void start() override;
    void update() override;

    void toggleExitScreen(bool val);
    void toCharacterSelection();
    void toLevelSelection();
    void toVehicleSelection();
    void RateUs();
    void Marketing();
    void MoreApps();
    void YesExit();
    void NoResumePlay();

private:
    void toScene(const char* scene);
    void openLink(std::string_view link);
};

}  // namespace mud::game
