/*
 * Plays a range of levels through the game's own menus and reports what happened. play() walks the
 * menus, then gives each level a few tries through playLevel(), which puts an Autopilot on the
 * scene's controller and polls the game state after each frame, with LevelWatch remembering what
 * was already reported. Frames advance through step() alone, so when the loop ends, its false
 * travels up through the waits and presses and the run winds down to the table. Rows gather in
 * results_, one per level attempted.
 */
#include "game/autopilot/autoplay_run.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "engine/app/headless_loop.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/widgets.h"
#include "game/autopilot/autopilot.h"
#include "game/gameplay/destination_point.h"
#include "game/gameplay/dialog_script.h"
#include "game/gameplay/game_play_manager.h"
#include "game/gameplay/level_manager.h"
#include "game/gameplay/timer.h"
#include "game/machines/my_particle_system.h"
#include "game/state/game_constants.h"

namespace mud::game {
namespace {

using GC = GameConstants;

constexpr int kLastLevel = 10;
// An upper bound: a level ends with fewer tries when the Restart button cannot be pressed.
constexpr int kTriesPerLevel = 3;
constexpr float kMenuPause = 0.5f;    // real seconds on each menu before its button is pressed
constexpr float kLevelOvertime = 60;  // game seconds past the countdown before giving up
constexpr const char* kVehicleNames[] = {"Jeep", "Pickup", "Hauler", "Rally"};
// Indexed by level - 1 and used only for the words "town" and "track" in the output.
constexpr bool kCityLevel[kLastLevel] = {false, true,  false, true, false,
                                         true,  false, false, true, false};

// Numbers start at 1, so 2 gives "Pickup"; anything outside 1 to 4 is printed as a number, such as
// "vehicle 7".
std::string vehicleName(int n) {
    return n >= 1 && n <= 4 ? kVehicleNames[n - 1] : "vehicle " + std::to_string(n);
}

std::string oneDecimal(double x) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", x);
    return buf;
}

// A missing object counts as inactive, and so does one whose parent is switched off.
bool activeAt(const char* path) {
    GameObject* o = World::get().find(path);
    return o && o->activeInHierarchy();
}

// What the run watches in a level to tell its story: the checkpoints still standing, the
// hazards not yet released and the fires still burning.
struct LevelWatch {
    struct Named {
        std::string name;
        Ref<GameObject> object;
        // Set once the event has been printed, so that each is told a single time.
        bool seen = false;
    };
    // The two lists are read in opposite ways: a checkpoint is reported when its object goes
    // inactive, a hazard when its object becomes active.
    std::vector<Named> checkpoints, hazards;
    std::vector<std::pair<std::string, Ref<MyParticleSystem>>> fires;
    std::string lastMessage;

    // Appends without clearing, so it is meant for one call on a fresh watch, after
    // GC::activeLevel has been set.
    void collect(GamePlayManager& gpm) {
        LevelManager* lm = gpm.lm.get();
        if (!lm) return;
        // Levels count from 1. A level of 0 would wrap to a huge index, which the size check below
        // turns into no content.
        const size_t i = static_cast<size_t>(GC::activeLevel - 1);
        GameObject* content = i < lm->levels.size() ? lm->levels[i].get() : nullptr;
        if (content) {
            for (DestinationPoint* p : content->getComponentsInChildren<DestinationPoint>(true)) {
                if (p->gameObject().compareTag("Animal"))
                    checkpoints.push_back({p->gameObject().name(), &p->gameObject()});
            }
            for (MyParticleSystem* f : content->getComponentsInChildren<MyParticleSystem>(true)) {
                fires.emplace_back(f->gameObject().name(), f);
            }
        }
        const std::pair<const char*, Ref<GameObject>*> fields[] = {
            {"level1Sheeps", &lm->level1Sheeps},   {"level2Pigeons", &lm->level2Pigeons},
            {"level3Stones", &lm->level3Stones},   {"level4Pigeons", &lm->level4Pigeons},
            {"level5Stones", &lm->level5Stones},   {"level5Sheeps", &lm->level5Sheeps},
            {"level6Pigeons", &lm->level6Pigeons}, {"level7Stones1", &lm->level7Stones1},
            {"level7Stones2", &lm->level7Stones2}, {"level7Sheeps", &lm->level7Sheeps},
            {"level8Stones", &lm->level8Stones},   {"level8Sheeps", &lm->level8Sheeps},
            {"level9Pigeon1", &lm->level9Pigeon1}, {"level9Pigeon2", &lm->level9Pigeon2},
            {"level9Pigeon3", &lm->level9Pigeon3}, {"level10FinishLine", &lm->level10FinishLine}};
        // The digit test keeps level 1 apart from level 10: the prefix "level1" also starts
        // "level10FinishLine", but the next character there is '0', so it is skipped. For level 10
        // the next character is 'F' and the field is taken.
        const std::string prefix = "level" + std::to_string(GC::activeLevel);
        for (const auto& [name, ref] : fields) {
            const std::string n = name;
            if (*ref && n.rfind(prefix, 0) == 0 &&
                !std::isdigit(static_cast<unsigned char>(n[prefix.size()]))) {
                // An object that is already active starts as seen, so only a later activation is
                // reported as a release.
                hazards.push_back({n, *ref, (*ref)->activeSelf()});
            }
        }
        // Level 10 also keeps hazards in a list; they have no field names, so they are reported by
        // index.
        if (GC::activeLevel == kLastLevel) {
            for (size_t k = 0; k < lm->level10Objects.size(); ++k) {
                if (lm->level10Objects[k]) {
                    hazards.push_back({"level10Objects[" + std::to_string(k) + "]",
                                       lm->level10Objects[k], lm->level10Objects[k]->activeSelf()});
                }
            }
        }
    }
};

}  // namespace

int AutoplayRun::run(const AutoplayRequest& request) {
    return AutoplayRun(request).play();
}

// Stamped with game time, not real time. The flush lets a reader on a pipe see each line as it
// happens.
void AutoplayRun::say(const std::string& line) const {
    std::printf("[%7.1fs] %s\n", Time::time(), line.c_str());
    std::fflush(stdout);
}

// Without a loop this is false at once, which ends a wait on its first frame.
bool AutoplayRun::step() {
    return request_.loop && request_.loop->step();
}

// Tests done() before the first frame, so a condition that already holds costs none. The limit is
// in real seconds. False means either that the loop ended or that time ran out; only the second
// prints a line.
bool AutoplayRun::stepUntil(std::string_view what, float seconds,
                            const std::function<bool()>& done) {
    const double until = Time::realtimeSinceStartup() + seconds;
    while (!done()) {
        if (!step()) return false;
        if (Time::realtimeSinceStartup() > until) {
            say("gave up waiting for " + std::string(what));
            return false;
        }
    }
    return true;
}

bool AutoplayRun::waitForScene(std::string_view scene, float seconds) {
    const std::string wanted(scene);
    if (!stepUntil("scene " + wanted, seconds,
                   [&] { return SceneManager::activeSceneName() == wanted; }))
        return false;
    // Let the scene start and settle before touching it.
    const double until = Time::realtimeSinceStartup() + kMenuPause;
    while (Time::realtimeSinceStartup() < until) {
        if (!step()) return false;
    }
    say("scene " + wanted);
    return true;
}

// Refuses a button that is hidden or not interactable, as a player could not press it either.
// After the click it runs one frame; a false from that frame means the loop ended, although the
// click was made.
bool AutoplayRun::press(std::string_view path) {
    GameObject* o = World::get().find(path);
    Button* b = o ? o->getComponent<Button>() : nullptr;
    if (!b || !o->activeInHierarchy() || !b->interactable) {
        say("cannot press " + std::string(path) + (o ? " (not available)" : " (no such button)"));
        return false;
    }
    b->click();
    return step();
}

int AutoplayRun::play() {
    // Both ends are forced into 1 to 10, and last never falls below first: a request for 4 to 2
    // plays level 4 only. A last level of 0 or less means through to level 10.
    const int first = std::clamp(request_.firstLevel, 1, kLastLevel);
    const int last =
        request_.lastLevel > 0 ? std::clamp(request_.lastLevel, first, kLastLevel) : kLastLevel;
    if (!throughMenus(first)) return 1;
    if (!press("Canvas/Level" + std::to_string(first)) || !press("Canvas/Play")) return 1;
    say("level " + std::to_string(first) + " chosen");

    bool everyLevel = true;
    for (int level = first; level <= last; ++level) {
        LevelResult result;
        result.level = level;
        bool done = false;
        while (!done && result.tries < kTriesPerLevel) {
            ++result.tries;
            done = playLevel(result);
            // Leaves before Restart once the last try is used, so three tries press it at most
            // twice.
            if (done || result.tries >= kTriesPerLevel) break;
            if (!press("Panels/LevelFailPanel/Restart")) break;
        }
        // Stored before the outcome is checked, so a failed level still gets its row; the run then
        // stops there, since the next level is reached from the completion panel.
        results_.push_back(result);
        if (!done) {
            everyLevel = false;
            say("level " + std::to_string(level) + " not completed after " +
                std::to_string(result.tries) + " tries");
            break;
        }
        if (level < last && !press("Panels/LevelCompletePanel/Next")) {
            everyLevel = false;
            break;
        }
    }
    // Returning to the level selection is a closing step; its failure does not change the exit
    // code.
    if (everyLevel && press("Panels/LevelCompletePanel/Levels")) waitForScene("LevelSelection");
    printTable();
    const bool all = everyLevel && static_cast<int>(results_.size()) == last - first + 1;
    return all ? 0 : 1;
}

bool AutoplayRun::throughMenus(int firstLevel) {
    if (!waitForScene("MainMenu")) return false;
    if (activeAt("Canvas/PrivacyPanel")) {
        if (!press("Canvas/PrivacyPanel/Card/Accept")) return false;
        say("consent accepted");
    }
    if (!press("Canvas/Showroom") || !waitForScene("CharacterSelection")) return false;
    say("showroom: " + vehicleName(GC::activeCharacter) + " chosen, " +
        std::to_string(static_cast<int>(Prefs::getFloat(GC::currency, 0))) + " coins");
    // Only ever raises the stored number: with 7 stored and a first level of 3, it stays 7.
    if (Prefs::getInt(GC::unlockedLevels, 1) < firstLevel) {
        Prefs::setInt(GC::unlockedLevels, firstLevel);
        Prefs::save();
        say("demo: levels 1 to " + std::to_string(firstLevel) + " opened");
    }
    return press("Canvas/Select/ChooseLevel") && waitForScene("LevelSelection");
}

// True only when the level was completed. A failure, a stall, a reload of the scene or the end of
// the loop all give false, with result holding what was known by then.
bool AutoplayRun::playLevel(LevelResult& result) {
    // A restart or the next level reloads the scene: wait for its new controller.
    GamePlayManager* current = nullptr;
    if (!stepUntil("the gameplay scene", 60, [&] {
            current = SceneManager::activeSceneName() == "GamePlay"
                          ? World::get().findObjectOfType<GamePlayManager>()
                          : nullptr;
            // The old controller can still be found for some frames after a button press.
            // Comparing with the last one keeps the run from attaching to a scene about to go
            // away.
            return current && lastController_.get() != current;
        })) {
        return false;
    }
    lastController_ = current;
    Ref<GamePlayManager> gpm = current;
    const int level = GC::activeLevel;
    const std::string tag = "level " + std::to_string(level);
    result.vehicle = vehicleName(GC::activeCharacter);
    say(tag + " (" + (kCityLevel[level - 1] ? "town" : "track") + ", " + result.vehicle + ") try " +
        std::to_string(result.tries));
    auto& pilot = gpm->gameObject().addComponent<Autopilot>();
    // Held as a Ref because frames run before it is read again, and the pilot may be gone by then.
    Ref<Autopilot> pilotRef = &pilot;
    LevelWatch watch;
    watch.collect(*gpm);
    // Balance and unlocks are noted before the loop runs, as the finish reports the difference
    // from them.
    const float coinsBefore = Prefs::getFloat(GC::currency, 0);
    const int unlockedBefore = Prefs::getInt(GC::unlockedLevels, 1);
    const double start = Time::time();
    // With no timer in the scene, 300 stands in, so a stall is declared after 360 game seconds.
    const float limit = gpm->time ? Timer::timeLimitFor(level) : 300.0f;

    while (gpm) {
        if (!step()) return false;
        // The frame just run may have reloaded the scene and emptied the reference.
        if (!gpm) break;
        if (gpm->dialogScript && gpm->dialogScript->gameObject().activeInHierarchy() &&
            gpm->dialogScript->dialogText) {
            const std::string& text = gpm->dialogScript->dialogText->text;
            if (text != watch.lastMessage) say(tag + " message: \"" + text + "\"");
            watch.lastMessage = text;
        } else {
            // Forgetting the text when the box closes lets the same message be reported if it is
            // shown again.
            watch.lastMessage.clear();
        }
        for (auto& c : watch.checkpoints) {
            if (!c.seen && c.object && !c.object->activeSelf()) {
                c.seen = true;
                say(tag + " " + c.name + " passed");
            }
        }
        for (auto& h : watch.hazards) {
            if (!h.seen && h.object && h.object->activeSelf()) {
                h.seen = true;
                say(tag + " released " + h.name);
            }
        }
        for (auto& [name, fire] : watch.fires) {
            // Out means that all three flame sizes exist and are inactive. Clearing the reference
            // then stops a second report.
            if (fire && fire->fireHigh && !fire->fireHigh->activeSelf() && fire->fireMedium &&
                !fire->fireMedium->activeSelf() && fire->fireLow && !fire->fireLow->activeSelf()) {
                say(tag + " fire out: " + name);
                fire = nullptr;
            }
        }
        result.seconds = static_cast<float>(Time::time() - start);
        // Checked before the fail panel, so completion wins if both show up in one frame.
        if (GC::isLevelComplete) {
            result.completed = true;
            result.coins = Prefs::getFloat(GC::currency, 0) - coinsBefore;
            std::string line = tag + " completed in " + oneDecimal(result.seconds) + " s: " +
                               std::to_string(static_cast<int>(std::lround(result.coins))) +
                               " coins, balance " +
                               std::to_string(static_cast<int>(Prefs::getFloat(GC::currency, 0)));
            const int unlocked = Prefs::getInt(GC::unlockedLevels, 1);
            // A stored number above 10 is not announced, as there is no such level to open.
            if (unlocked > unlockedBefore && unlocked <= kLastLevel)
                line += "; level " + std::to_string(unlocked) + " unlocked";
            say(line);
            return true;
        }
        if (gpm->levelFailPanel && gpm->levelFailPanel->activeInHierarchy()) {
            // The cause is inferred: a countdown at 1 second or less is read as out of time, any
            // other failure as a crash or leaving the road.
            const bool outOfTime = gpm->time && gpm->time->timeLeft <= 1.0f;
            say(tag + " failed after " + oneDecimal(result.seconds) +
                " s: " + (outOfTime ? "out of time" : "hit an obstacle or left the road") +
                (pilotRef ? " (" + std::to_string(pilotRef->resets()) + " resets)" : ""));
            return false;
        }
        if (result.seconds > limit + kLevelOvertime) {
            say(tag + " stalled after " + oneDecimal(result.seconds) + " s");
            return false;
        }
    }
    return false;
}

// Rows appear in playing order. Coins are rounded to the nearest whole number, so 149.6 prints as
// 150.
void AutoplayRun::printTable() const {
    std::printf("\nlevel  world  vehicle  result      time    coins  tries\n");
    for (const LevelResult& r : results_) {
        std::printf("%5d  %-5s  %-7s  %-9s  %6.1fs  %5d  %5d\n", r.level,
                    kCityLevel[r.level - 1] ? "town" : "track", r.vehicle.c_str(),
                    r.completed ? "completed" : "failed", r.seconds,
                    static_cast<int>(std::lround(r.coins)), r.tries);
    }
    int done = 0;
    for (const LevelResult& r : results_) done += r.completed ? 1 : 0;
    std::printf("%d of %zu levels completed\n", done, results_.size());
    std::fflush(stdout);
}

}  // namespace mud::game
