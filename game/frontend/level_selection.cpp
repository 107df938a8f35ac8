/*
 * Drives the level menu. On entry it sets the level buttons from the stored unlock count; after
 * that its methods, registered by name, handle selection, the store panels and leaving. The chosen
 * level travels to gameplay through the static GameConstants::activeLevel, so it has to be set
 * before either way into the "GamePlay" scene is taken.
 */
#include "game/frontend/level_selection.h"

#include <string>

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/prefs/prefs.h"
#include "game/frontend/menu_steps.h"
#include "game/state/game_constants.h"

namespace mud::game {

namespace {
// Level 1 is always playable: a stored count below 1 can only be damage.
int unlockedLevelCount() {
    // The fallback of 1 covers a count that was never stored, leaving just level 1 open.
    const int count = Prefs::getInt(GameConstants::unlockedLevels, 1);
    if (count >= 1) return count;
    Log::warning("unlockedLevels holds " + std::to_string(count) + "; level 1 stays playable");
    return 1;
}
}  // namespace

void LevelSelection::describe(Schema<LevelSelection>& s) {
    s.field("btnSound", &LevelSelection::btnSound);
    s.field("locks", &LevelSelection::locks);
    s.field("selectionBtn", &LevelSelection::selectionBtn);
    s.field("storeDialog", &LevelSelection::storeDialog);
    s.field("storePanel", &LevelSelection::storePanel);
    s.field("loading", &LevelSelection::loading);
    s.field("loadslider", &LevelSelection::loadslider);
    s.method("checkLevelsAreLocked", &LevelSelection::checkLevelsAreLocked);
    s.method("checkIfLocked", &LevelSelection::checkIfLocked);
    s.method("selectLevel", &LevelSelection::selectLevel);
    s.method("deselectLevel", &LevelSelection::deselectLevel);
    s.method("storeActive", &LevelSelection::storeActive);
    s.method("storeDeactive", &LevelSelection::storeDeactive);
    s.method("toGamePlay", &LevelSelection::toGamePlay);
    s.method("LoadScreen", &LevelSelection::LoadScreen);
    s.method("toCharacterSelection", &LevelSelection::toCharacterSelection);
    s.method("toVehicleSelection", &LevelSelection::toVehicleSelection);
    s.method("toModeSelection", &LevelSelection::toModeSelection);
    s.method("toMainMenu", &LevelSelection::toMainMenu);
}

// Gameplay turns the music down; coming back here brings it up again.
void LevelSelection::awake() {
    bringMusicUp("LevelSelection");
}

void LevelSelection::start() {
    // Audio pause and time scale are set through static calls, not on an object of this scene, so
    // both are put into a known state here.
    AudioListener::setPause(false);
    checkLevelsAreLocked();
    Time::setTimeScale(1);
}

void LevelSelection::update() {
    // Requested on every frame, so an orientation set elsewhere lasts no longer than the next
    // update.
    Screen::setOrientation(Screen::Orientation::LandscapeLeft);
}

// Index i stands for level i + 1, and each lock icon must sit directly under the object that
// carries the level's Button. With a count of 3, indexes 0 to 2 lose their icon and accept clicks,
// while index 3 onwards refuses them. An incomplete entry is logged and skipped, so the remaining
// levels are still set.
void LevelSelection::checkLevelsAreLocked() {
    const int unlocked = unlockedLevelCount();
    for (size_t i = 0; i < locks.size(); ++i) {
        const std::string field = "locks[" + std::to_string(i) + "]";
        GameObject* lock = locks[i].get();
        Button* button = lock && lock->parent() ? lock->parent()->getComponent<Button>() : nullptr;
        if (!lock || !button) {
            // The message tells the two cases apart: the entry itself is empty, or the icon exists
            // but no Button was found on a parent.
            logUnset(lock ? field + " (its parent's Button)" : field);
            continue;
        }
        // A locked level's icon keeps the visibility it has in the scene.
        if (static_cast<int>(i) < unlocked) {
            lock->setActive(false);
            button->setInteractable(true);
        } else {
            button->setInteractable(false);
        }
    }
}

// The result is true for an open level and false for a locked one. With a count of 3, level 3
// shows selectionBtn and returns true; level 4 opens the store dialog, hides selectionBtn and
// returns false.
bool LevelSelection::checkIfLocked(int leveltoCheck) {
    if (unlockedLevelCount() < leveltoCheck) {
        show(*this, storeDialog, "storeDialog", true);
        show(*this, selectionBtn, "selectionBtn", false);
        return false;
    }
    show(*this, selectionBtn, "selectionBtn", true);
    return true;
}

void LevelSelection::selectLevel(int num) {
    play(*this, btnSound, "btnSound");
    show(*this, selectionBtn, "selectionBtn", true);
    // Neither toGamePlay nor LoadScreen takes a level number, so this assignment is what carries
    // the choice forward.
    GameConstants::activeLevel = num;
}

void LevelSelection::deselectLevel() {
    show(*this, selectionBtn, "selectionBtn", false);
}

void LevelSelection::storeActive() {
    show(*this, storePanel, "storePanel", true);
}

// Closes the dialog as well as the panel, so one call also dismisses what checkIfLocked opened.
void LevelSelection::storeDeactive() {
    show(*this, storePanel, "storePanel", false);
    show(*this, storeDialog, "storeDialog", false);
}

// The plain load: the loading screen shows, without progress, until gameplay replaces it.
void LevelSelection::toGamePlay() {
    play(*this, btnSound, "btnSound");
    show(*this, loading, "loading", true);
    SceneManager::load("GamePlay");
}

void LevelSelection::LoadScreen() {
    show(*this, loading, "loading", true);
    // The routine can continue after this method has returned; async is a member and not a local,
    // so it lives as long as the component.
    startRoutine(loadGamePlay(*this, loadslider, async));
}

void LevelSelection::toCharacterSelection() {
    toScene("CharacterSelection");
}
void LevelSelection::toVehicleSelection() {
    toScene("VehicleSelection");
}
void LevelSelection::toModeSelection() {
    toScene("ModeSelection");
}
void LevelSelection::toMainMenu() {
    toScene("MainMenu");
}

// Common exit for the four menu destinations, so each plays the click before its load is
// requested.
void LevelSelection::toScene(const char* scene) {
    play(*this, btnSound, "btnSound");
    SceneManager::load(scene);
}

}  // namespace mud::game
