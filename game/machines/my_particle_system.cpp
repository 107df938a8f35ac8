/*
 * Counts water hits on a fire, swaps its flame objects at set counts and, once it is out, runs the
 * level's follow-up. onParticleCollision leads by a delayed call to completeScene, which looks the
 * active level up in kFireLevels and schedules levelcomplete or returnToGame. The count and the
 * first-objective flag live in GameConstants, so they are shared between fires; returnToGame sets
 * the count back to 0 for the next one.
 */
#include "game/machines/my_particle_system.h"

#include "game/gameplay/dialog_script.h"
#include "game/state/game_constants.h"

namespace mud::game {

namespace {

using GC = GameConstants;

// Hits counted before the one that changes the flames: the 26th, 51st and 101st hit.
constexpr int kToMedium = 25;
constexpr int kToLow = 50;
constexpr int kOut = 100;

constexpr float kFadeSeconds = 2.0f;
// completeScene comes 2.5 s after the 101st hit, past the 2 s fade; the call it schedules follows
// 4 s later, 6.5 s after that hit.
constexpr float kCompleteSceneDelay = 2.5f;
constexpr float kAfterFireDelay = 4.0f;
constexpr const char* kSecondObjective = "Now extinguish the city shop";

// What putting a fire out leads to, by level. Levels not listed only fade.
struct FireLevel {
    enum class Then { Complete, SecondFire, PlayOn };
    enum class Resume { None, CanvasThenBox, BoxThenCanvas, CanvasOnly };
    int level;
    bool hidesCanvas;  // completeScene hides the main canvas
    Then then;
    Resume resume;  // returnToGame
};

constexpr FireLevel kFireLevels[] = {
    {1, true, FireLevel::Then::Complete, FireLevel::Resume::None},
    {2, true, FireLevel::Then::Complete, FireLevel::Resume::None},
    {5, true, FireLevel::Then::SecondFire, FireLevel::Resume::CanvasThenBox},
    {7, false, FireLevel::Then::PlayOn, FireLevel::Resume::CanvasOnly},
    // Opening the box hides the canvas; showing it afterwards keeps the HUD beside the box.
    {8, true, FireLevel::Then::SecondFire, FireLevel::Resume::BoxThenCanvas},
};

const FireLevel* fireLevel(int level) {
    for (const FireLevel& row : kFireLevels) {
        if (row.level == level) return &row;
    }
    return nullptr;
}

}  // namespace

void MyParticleSystem::describe(Schema<MyParticleSystem>& s) {
    s.field("fireHigh", &MyParticleSystem::fireHigh);
    s.field("fireMedium", &MyParticleSystem::fireMedium);
    s.field("fireLow", &MyParticleSystem::fireLow);
    s.field("gpm", &MyParticleSystem::gpm);
    s.field("val", &MyParticleSystem::val);
    // These names must equal the strings given to invoke, which schedules the calls by name.
    s.method("completeScene", &MyParticleSystem::completeScene);
    s.method("returnToGame", &MyParticleSystem::returnToGame);
    s.method("levelcomplete", &MyParticleSystem::levelcomplete);
}

void MyParticleSystem::onParticleCollision(GameObject&) {
    // h is the count before this hit, so the 26th hit has h = 25. Testing for equality lets each
    // change run once per count; hits after the 101st go on counting but change nothing more until
    // the count is reset.
    const int h = GC::hitCount;
    GC::hitCount = h + 1;
    val = static_cast<float>(h);
    if (h == kToMedium) {
        setActive(fireHigh, "fireHigh", false);
        setActive(fireMedium, "fireMedium", true);
    }
    if (val == kToLow) {
        setActive(fireMedium, "fireMedium", false);
        setActive(fireLow, "fireLow", true);
    }
    if (val == kOut) {
        setActive(fireLow, "fireLow", false);
        if (gpm) {
            gpm->fadeIn(kFadeSeconds);
        } else {
            logUnset("gpm");
        }
        invoke("completeScene", kCompleteSceneDelay);
    }
}

bool MyParticleSystem::burning() const {
    for (const Ref<GameObject>* stage : {&fireHigh, &fireMedium, &fireLow}) {
        if (*stage && (*stage)->activeInHierarchy()) return true;
    }
    return false;
}

void MyParticleSystem::completeScene() {
    const FireLevel* row = fireLevel(GC::activeLevel);
    if (!row) return;
    if (row->hidesCanvas) showMainCanvas(false);
    switch (row->then) {
        case FireLevel::Then::Complete:
            invoke("levelcomplete", kAfterFireDelay);
            break;
        case FireLevel::Then::SecondFire:
            // On levels 5 and 8 the first fire put out finds the flag false, sets it and returns
            // to play; the second finds it true and completes the level.
            if (GC::firstObjectiveCleared) {
                invoke("levelcomplete", kAfterFireDelay);
            } else {
                GC::firstObjectiveCleared = true;
                invoke("returnToGame", kAfterFireDelay);
            }
            break;
        case FireLevel::Then::PlayOn:
            invoke("returnToGame", kAfterFireDelay);
            break;
    }
}

void MyParticleSystem::returnToGame() {
    const FireLevel* row = fireLevel(GC::activeLevel);
    // Levels marked None, 1 and 2, leave here too, without a reset of the count.
    if (!row || row->resume == FireLevel::Resume::None) return;
    switch (row->resume) {
        case FireLevel::Resume::CanvasThenBox:
            showMainCanvas(true);
            showSecondObjective();
            break;
        case FireLevel::Resume::BoxThenCanvas:
            showSecondObjective();
            showMainCanvas(true);
            break;
        case FireLevel::Resume::CanvasOnly:
            showMainCanvas(true);
            break;
        case FireLevel::Resume::None:
            break;
    }
    // Without this the second fire's hits would go on from 101 or more, past every threshold, and
    // its flames would never step down.
    GC::hitCount = 0;
}

void MyParticleSystem::levelcomplete() {
    // completeScene may have hidden the canvas, so it is shown again before LevelComplete runs.
    showMainCanvas(true);
    if (gpm) {
        gpm->LevelComplete();
    } else {
        logUnset("gpm");
    }
}

void MyParticleSystem::setActive(const Ref<GameObject>& object, const char* field, bool active) {
    if (object) {
        object->setActive(active);
    } else {
        logUnset(field);
    }
}

void MyParticleSystem::showMainCanvas(bool visible) {
    if (!gpm) {
        logUnset("gpm");
    } else if (!gpm->mainCanvas) {
        // Logged through gpm, the component that holds the empty field.
        gpm->logUnset("mainCanvas");
    } else {
        gpm->mainCanvas->setActive(visible);
    }
}

void MyParticleSystem::showSecondObjective() {
    if (!gpm) {
        logUnset("gpm");
    } else if (!gpm->dialogScript) {
        gpm->logUnset("dialogScript");
    } else {
        gpm->dialogScript->showObjBox(kSecondObjective);
    }
}

}  // namespace mud::game
