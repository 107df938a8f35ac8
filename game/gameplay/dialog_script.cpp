/*
 * Shows the level's objective and, during a run, short messages, with the main canvas hidden while
 * the box is up. start fills in the briefing for GameConstants::activeLevel. showObjBox opens the
 * box until hideObjBox dismisses it, which also sets the time scale to 1; scaleUp opens it for a
 * message that closes itself through a timed chain, scaleDown and then hideDialog. The canvas
 * belongs to the manager, so gpm must be set for it to follow the box.
 */
#include "game/gameplay/dialog_script.h"

#include <array>

#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "game/gameplay/game_play_manager.h"
#include "game/gameplay/level_manager.h"
#include "game/state/catalogue.h"
#include "game/state/game_constants.h"

namespace mud::game {
namespace {

constexpr std::string_view kMudAnimals =
    "Drive carefully on muddy offroad track , Don't kill any animal on way and finish on time !!";
constexpr std::string_view kMudSliding =
    "Drive carefully on muddy offroad track , Protect yourselves from land sliding and finish "
    "on time !!";
constexpr std::string_view kMudSlidingAnimals =
    "Drive carefully on muddy offroad track , Protect yourselves from land sliding , Don't kill "
    "any animal and finish on time !!";
// Levels 2, 4, 6 and 9 share this text, so an edit here changes all four briefings.
constexpr std::string_view kFarmRam =
    "Drive carefully on farm track , Ram All the obstacles on the path and finish on time !!";

// Indexed by level - 1.
constexpr std::array<std::string_view, kLevelCount> kObjectives = {
    kMudAnimals, kFarmRam,           kMudSliding,        kFarmRam, kMudAnimals,
    kFarmRam,    kMudSlidingAnimals, kMudSlidingAnimals, kFarmRam, kMudSlidingAnimals,
};

// A message lasts 4.7 s from scaleUp: 3.5 s until scaleDown sets the Animator's "complete" flag,
// then 1.2 s until hideDialog switches the box off.
constexpr float kScaleDownAfter = 3.5f;
constexpr float kHideAfterShrink = 1.2f;

}  // namespace

void DialogScript::describe(Schema<DialogScript>& s) {
    s.field("dialogText", &DialogScript::dialogText);
    s.field("gpm", &DialogScript::gpm);
    s.method("hideObjBox", &DialogScript::hideObjBox);
    s.method("showObjBox", &DialogScript::showObjBox);
    s.method("scaleUp", &DialogScript::scaleUp);
    s.method("scaleDown", &DialogScript::scaleDown);
    s.method("hideDialog", &DialogScript::hideDialog);
}

std::string_view DialogScript::objectiveFor(int level) {
    // Levels count from 1 and the array from 0: level 10 reads index 9, while 0 or 11 gives an
    // empty view.
    if (level < 1 || level > static_cast<int>(kObjectives.size())) return {};
    return kObjectives[level - 1];
}

void DialogScript::start() {
    const std::string_view objective = objectiveFor(GameConstants::activeLevel);
    // For a level without a briefing the text widget keeps what it already holds.
    if (!objective.empty()) setText(std::string(objective));
}

void DialogScript::hideObjBox() {
    gameObject().setActive(false);
    Time::setTimeScale(1);
    setHud(true);

    if (!gpm) return;  // setHud has said so
    LevelManager* lm = gpm->lm.get();
    const int level = GameConstants::activeLevel;
    // On these three levels dismissing the briefing is what releases the birds; they have no row
    // in DestinationPoint's checkpoint table.
    if (level != 2 && level != 4 && level != 6) return;
    if (!lm) {
        gpm->logUnset("lm");
        return;
    }
    const Ref<GameObject>& birds = level == 2   ? lm->level2Pigeons
                                   : level == 4 ? lm->level4Pigeons
                                                : lm->level6Pigeons;
    if (birds) {
        birds->setActive(true);
    } else {
        lm->logUnset(level == 2 ? "level2Pigeons" : level == 4 ? "level4Pigeons" : "level6Pigeons");
    }
}

void DialogScript::showObjBox(std::string textToShow) {
    setHud(false);
    setText(textToShow);
    gameObject().setActive(true);
}

void DialogScript::scaleUp(std::string textToDisplay) {
    setHud(false);
    gameObject().setActive(true);
    setText(textToDisplay);
    // Clears the flag that scaleDown set at the end of the previous message, so that the Animator
    // does not start this one as already finished.
    setComplete(false);
    invoke("scaleDown", kScaleDownAfter);
}

void DialogScript::scaleDown() {
    setComplete(true);
    invoke("hideDialog", kHideAfterShrink);
}

void DialogScript::hideDialog() {
    gameObject().setActive(false);
    setHud(true);
}

void DialogScript::setText(const std::string& text) {
    if (dialogText) {
        dialogText->text = text;
    } else {
        logUnset("dialogText");
    }
}

void DialogScript::setHud(bool visible) {
    if (!gpm) {
        logUnset("gpm");
    } else if (!gpm->mainCanvas) {
        gpm->logUnset("mainCanvas");
    } else {
        gpm->mainCanvas->setActive(visible);
    }
}

void DialogScript::setComplete(bool complete) {
    if (auto* animator = gameObject().getComponentInChildren<Animator>(true)) {
        animator->setBool("complete", complete);
    } else {
        Log::error("DialogScript: '" + gameObject().name() + "' has no Animator to play");
    }
}

}  // namespace mud::game
