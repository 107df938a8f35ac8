#include "game/frontend/main_menu.h"

#include "game/frontend/settings_panel.h"

#include "engine/core/input.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/prefs/prefs.h"
#include "game/ads/varo_ad_handler.h"
#include "game/frontend/menu_steps.h"
#include "game/state/game_constants.h"

namespace mud::game {

void MainMenu::describe(Schema<MainMenu>& s) {
    s.field("btnSound", &MainMenu::btnSound);
    s.field("exitPanel", &MainMenu::exitPanel);
    s.method("toggleExitScreen", &MainMenu::toggleExitScreen);
    s.method("toCharacterSelection", &MainMenu::toCharacterSelection);
    s.method("toLevelSelection", &MainMenu::toLevelSelection);
    s.method("toVehicleSelection", &MainMenu::toVehicleSelection);
    s.method("RateUs", &MainMenu::RateUs);
    s.method("Marketing", &MainMenu::Marketing);
    s.method("MoreApps", &MainMenu::MoreApps);
    s.method("YesExit", &MainMenu::YesExit);
    s.method("NoResumePlay", &MainMenu::NoResumePlay);
}

void MainMenu::start() {
    AudioListener::setPause(false);
    bringMusicUp("MainMenu");
    Time::setTimeScale(1);
    // Written, not saved: they reach the disk with the next save or when the game quits.
    if (!Prefs::hasKey(GameConstants::unlockedLevels)) {
        Prefs::setInt(GameConstants::unlockedLevels, kFirstRunUnlockedLevels);
    }
    // The test is for the key and not for its value, so a player who has spent down to 0 coins
    // keeps 0 and is not given the first-run 500 again.
    if (!Prefs::hasKey(GameConstants::currency)) {
        Prefs::setFloat(GameConstants::currency, kFirstRunCoins);
    }
}

void MainMenu::update() {
    // The Back key stays inactive until the consent panel is out of the way, and closes the
    // settings when they are open.
    if (GameConstants::policyPanelOn && Input::getKeyUp(Key::Escape) && !SettingsPanel::anyOpen()) {
        VaroAdHandler::showExitInterstitial();
        toggleExitScreen(true);
    }
    Screen::setOrientation(Screen::Orientation::LandscapeLeft);
}

void MainMenu::toggleExitScreen(bool val) {
    show(*this, exitPanel, "exitPanel", val);
}

void MainMenu::toCharacterSelection() {
    toScene("CharacterSelection");
}
void MainMenu::toLevelSelection() {
    toScene("LevelSelection");
}
void MainMenu::toVehicleSelection() {
    toScene("VehicleSelection");
}

// The next scene is asked for at once: the interstitial shows over whatever is up by then.
void MainMenu::toScene(const char* scene) {
    play(*this, btnSound, "btnSound");
    VaroAdHandler::showPlayButtonInterstitial();
    SceneManager::load(scene);
}

void MainMenu::RateUs() {
    openLink(GameConstants::rateUsLink);
}
void MainMenu::Marketing() {
    openLink(GameConstants::marketingLink);
}
void MainMenu::MoreApps() {
    openLink(GameConstants::moreAppsLink);
}

void MainMenu::openLink(std::string_view link) {
    play(*this, btnSound, "btnSound");
    Application::openURL(link);
}

void MainMenu::YesExit() {
    Application::quit();
}

void MainMenu::NoResumePlay() {
    toggleExitScreen(false);
}

}  // namespace mud::game
