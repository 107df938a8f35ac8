/*
 * Turns a trigger entry into the end of a level or the release of its next hazard. onTriggerEnter
 * sorts by the object's own tag: the finish shows the winning set-up and schedules LevelComplete,
 * a failure area calls GameOver on the manager, and a checkpoint goes through passCheckpoint. The
 * object a checkpoint switches on comes from the kHazards table, except on level 10, which has its
 * own list. The place in the sequence is GameConstants::isPlayerPassed, a counter shared by the
 * checkpoints of a run and set back to 0 by GamePlayManager::start.
 */
#include "game/gameplay/destination_point.h"

#include <array>
#include <string>

#include "engine/physics/collider.h"
#include "game/gameplay/game_play_manager.h"
#include "game/gameplay/level_manager.h"
#include "game/state/catalogue.h"
#include "game/state/game_constants.h"

namespace mud::game {
namespace {

constexpr float kCompleteAfter = 1.55f;
constexpr int kLevel10 = 10;
constexpr int kLevel10FinishLineAt = 4;
constexpr int kLevel10Objects = 11;

using LM = LevelManager;

// Pairs a pointer to a LevelManager member with the name to log when that member is unset. Entries
// left out of a row are value-initialised, so their object is a null member pointer.
struct Hazard {
    Ref<GameObject> LM::*object;
    const char* name;
};

// What a level's checkpoints release. A counted level releases by the number of checkpoints
// passed in the run (1 = the first); the others release the same object at every checkpoint.
struct HazardRow {
    int level;
    bool counted;
    std::array<Hazard, 3> hazards;
};

// Levels 2, 4 and 6 have no row because DialogScript::hideObjBox releases their birds; level 10 is
// handled apart in passCheckpoint.
constexpr std::array<HazardRow, 6> kHazards = {{
    {1, false, {{{&LM::level1Sheeps, "level1Sheeps"}}}},
    {3, false, {{{&LM::level3Stones, "level3Stones"}}}},
    {5, true, {{{&LM::level5Stones, "level5Stones"}, {&LM::level5Sheeps, "level5Sheeps"}}}},
    {7,
     true,
     {{{&LM::level7Stones1, "level7Stones1"},
       {&LM::level7Stones2, "level7Stones2"},
       {&LM::level7Sheeps, "level7Sheeps"}}}},
    {8, true, {{{&LM::level8Stones, "level8Stones"}, {&LM::level8Sheeps, "level8Sheeps"}}}},
    {9,
     true,
     {{{&LM::level9Pigeon1, "level9Pigeon1"},
       {&LM::level9Pigeon2, "level9Pigeon2"},
       {&LM::level9Pigeon3, "level9Pigeon3"}}}},
}};

void release(LM& lm, const Hazard& hazard) {
    // Unfilled slots end here: the third checkpoint of level 5 reads hazards[2], which its row
    // leaves empty, and releases nothing.
    if (!hazard.object) return;
    if (const Ref<GameObject>& o = lm.*hazard.object) {
        o->setActive(true);
    } else {
        lm.logUnset(hazard.name);
    }
}

}  // namespace

void DestinationPoint::describe(Schema<DestinationPoint>& s) {
    s.field("gpm", &DestinationPoint::gpm);
    s.field("failReason", &DestinationPoint::failReason, failReasonNames());
    s.method("LevelComplete", &DestinationPoint::LevelComplete);
}

void DestinationPoint::onTriggerEnter(Collider& other) {
    const bool byPlayer = other.gameObject().compareTag("Player");
    const GameObject& self = gameObject();
    if (self.compareTag("Finish") && byPlayer) reachFinish();
    if (self.compareTag("End") && byPlayer) {
        if (gpm) {
            gpm->GameOver(failReason);
        } else {
            logUnset("gpm");
        }
    }
    if (self.compareTag("Animal")) passCheckpoint();
}

void DestinationPoint::reachFinish() {
    const int level = GameConstants::activeLevel;
    if (!gpm) {
        logUnset("gpm");
    } else if (level >= 1 && level <= kLevelCount) {
        if (gpm->mainCam) {
            gpm->mainCam->setActive(true);
        } else {
            gpm->logUnset("mainCam");
        }
        if (gpm->levelCompletePlatform) {
            gpm->levelCompletePlatform->setActive(true);
        } else {
            gpm->logUnset("levelCompletePlatform");
        }
        if (LM* lm = gpm->lm.get()) {
            // The cameras are indexed from 0, so level 3 uses element 2.
            if (GameObject* camera = lm->element(lm->winningCamera, "winningCamera", level - 1)) {
                camera->setActive(true);
            }
        } else {
            gpm->logUnset("lm");
        }
    }
    invoke("LevelComplete", kCompleteAfter);
}

void DestinationPoint::LevelComplete() {
    // Each arrival at the finish schedules a call; the flag lets the first one that finds a gpm
    // through and drops the later ones.
    if (oneTimeCheck) return;
    if (!gpm) {
        logUnset("gpm");
        return;
    }
    gpm->LevelComplete();
    oneTimeCheck = true;
}

void DestinationPoint::passCheckpoint() {
    gameObject().setActive(false);

    const int level = GameConstants::activeLevel;
    const HazardRow* row = nullptr;
    for (const HazardRow& r : kHazards) {
        if (r.level == level) row = &r;
    }
    if (level == kLevel10 || (row && row->counted)) GameConstants::isPlayerPassed += 1;
    const int count = GameConstants::isPlayerPassed;

    LM* lm = gpm ? gpm->lm.get() : nullptr;
    if (!lm) {
        if (gpm) {
            gpm->logUnset("lm");
        } else {
            logUnset("gpm");
        }
        return;
    }
    if (level == kLevel10) {
        // On level 10 the fourth checkpoint gives count 4, which switches on element 3 of
        // level10Objects and, below, the finish line as well.
        if (count >= 1 && count <= kLevel10Objects) {
            if (GameObject* o = lm->element(lm->level10Objects, "level10Objects", count - 1)) {
                o->setActive(true);
            }
        }
        if (count == kLevel10FinishLineAt) {
            release(*lm, {&LM::level10FinishLine, "level10FinishLine"});
        }
    } else if (row && !row->counted) {
        release(*lm, row->hazards[0]);
    } else if (row && count >= 1 && count <= static_cast<int>(row->hazards.size())) {
        release(*lm, row->hazards[count - 1]);
    }
}

}  // namespace mud::game
