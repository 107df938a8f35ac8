// Headless gameplay frames of each of the ten levels while the vehicle drives, beside the same
// level's physics world stepped on Bullet alone. Each round copies our physics world as it
// stands, runs our frames, then steps the copy as many times with the controls our vehicles
// had, so both advance the same world along the same drive. Goals: a ratio of at most 1.3 and
// a mean under 1 ms. Until content/scenes/GamePlay.json exists, the fixture gameplay scene
// stands in. `--levels A-B` picks levels.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_table.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/bullet_world_copy.h"
#include "engine/physics/physics.h"
#include "engine/prefs/prefs.h"
#include "game/gameplay/dialog_script.h"
#include "game/gameplay/game_play_manager.h"
#include "game/register_game.h"
#include "game/state/game_constants.h"

namespace {

using namespace mud;
using namespace mud::bench;
using GC = game::GameConstants;

constexpr float kDt = 1.0f / 60.0f;
constexpr int kWarmUp = 60;  // frames after the briefing closes
constexpr int kRounds = 7;
constexpr int kRoundFrames = 120;  // two seconds of driving
constexpr int kMaxRestarts = 20;
constexpr double kRatioGoal = 1.3;
constexpr double kMeanGoalMs = 1.0;

// Steers the player: the game's autopilot where the game has one, otherwise full throttle
// towards the nearest active checkpoint or finish.
class Driver {
public:
    explicit Driver(GameObject* car) : car_(car) {
        if (const TypeInfo* autopilot = Registry::get().find("Autopilot")) {
            if (!car_->getComponent(*autopilot)) car_->addComponent(*autopilot);
            autopilot_ = true;
        } else {
            Input::keyEvent(Key::Up, true);
        }
    }
    ~Driver() {
        Input::keyEvent(Key::Up, false);
        Input::setVirtualAxis("Horizontal", 0);
    }
    const char* name() const { return autopilot_ ? "autopilot" : "throttle to the finish"; }
    GameObject& car() const { return *car_; }

    // Called before each frame, outside the timing.
    void steer() {
        if (autopilot_) return;
        // Checkpoints and the finish come and go as the level goes on; a look every half
        // second is plenty.
        if (frames_++ % 30 == 0) {
            targets_.clear();
            for (const char* tag : {"Animal", "Finish"}) {
                for (GameObject* o : World::get().findAllWithTag(tag)) targets_.emplace_back(o);
            }
        }
        const Vec3 at = car_->transform().position();
        const GameObject* target = nullptr;
        float best = 0;
        for (const Ref<GameObject>& t : targets_) {
            const GameObject* o = t.get();
            if (!o || !o->activeInHierarchy()) continue;
            const float d = (o->transform().position() - at).sqrLength();
            if (!target || d < best) target = o, best = d;
        }
        if (!target) return;
        const Vec3 to = target->transform().position() - at;
        const float wanted = std::atan2(to.x, to.z) * kRad2Deg;
        const float error = std::remainder(wanted - car_->transform().eulerAngles().y, 360.0f);
        Input::setVirtualAxis("Horizontal", std::clamp(error / 15.0f, -1.0f, 1.0f));
    }

private:
    GameObject* car_;
    bool autopilot_ = false;
    long frames_ = 0;
    std::vector<Ref<GameObject>> targets_;
};

// Completion and failure both stop the clock.
bool levelOver() {
    return GC::isLevelComplete || GC::isLevelFail || Time::timeScale() == 0;
}

struct LevelResult {
    std::vector<double> ours;  // every measured frame
    std::vector<double> roundRatios;
    std::vector<double> bare;  // the copy's steps, per frame of ours
    long steps = 0;
    int restarts = 0;
    double oursTravel = 0, bareTravel = 0;
    BulletWorldCopy::Counts counts;
    std::string driver;
    std::string problem;
};

// Loads the level as the level selection leaves it, closes the briefing and drives a little.
std::unique_ptr<Driver> startLevel(const std::string& scene, int level, std::string& problem) {
    GC::activeLevel = level;
    GC::activeCharacter = 1;
    GC::ActiveCar1 = true;
    GC::ActiveCar2 = GC::ActiveCar3 = GC::ActiveCar4 = false;
    GC::isLevelComplete = GC::isLevelFail = false;
    Time::setTimeScale(1);
    if (std::string error = SceneManager::loadNow(scene); !error.empty()) {
        problem = error;
        return nullptr;
    }
    World& world = World::get();
    world.frame(kDt);  // starts: the level is set up and the briefing opens
    auto* gpm = world.findObjectOfType<game::GamePlayManager>();
    GameObject* car = gpm ? gpm->player.get() : nullptr;
    if (!car) {
        problem = "no player vehicle";
        return nullptr;
    }
    if (auto* dialog = world.findObjectOfType<game::DialogScript>()) dialog->hideObjBox();
    auto driver = std::make_unique<Driver>(car);
    for (int i = 0; i < kWarmUp && !levelOver(); ++i) {
        driver->steer();
        world.frame(kDt);
    }
    return driver;
}

LevelResult measureLevel(const std::string& scene, int level) {
    LevelResult out;
    std::unique_ptr<Driver> driver = startLevel(scene, level, out.problem);
    if (!driver) return out;
    out.driver = driver->name();
    World& world = World::get();

    struct Recorded {
        long steps;
        BulletWorldCopy::Controls controls;
    };
    std::vector<Recorded> recorded;
    recorded.reserve(kRoundFrames);
    for (int r = 0; r < kRounds; ++r) {
        // A drive that ends early (the fallback driver leaves the road) starts over.
        if (levelOver()) {
            driver.reset();
            if (++out.restarts > kMaxRestarts ||
                !(driver = startLevel(scene, level, out.problem))) {
                break;
            }
        }
        GameObject* car = &driver->car();
        BulletWorldCopy bare;
        out.counts = bare.counts();
        const Vec3 oursFrom = car->transform().position(), bareFrom = bare.firstVehiclePosition();
        recorded.clear();
        std::vector<double> ours, theirs;
        for (int i = 0; i < kRoundFrames && !levelOver(); ++i) {
            driver->steer();
            BulletWorldCopy::Controls controls = BulletWorldCopy::currentControls();
            const long before = Physics::stepCount();
            const auto t0 = Clock::now();
            world.frame(kDt);
            const auto t1 = Clock::now();
            ours.push_back(msBetween(t0, t1));
            recorded.push_back({Physics::stepCount() - before, std::move(controls)});
        }
        for (const Recorded& f : recorded) {
            const auto t0 = Clock::now();
            for (long s = 0; s < f.steps; ++s) bare.step(kDt, f.controls);
            const auto t1 = Clock::now();
            theirs.push_back(msBetween(t0, t1));
            out.steps += f.steps;
        }
        out.oursTravel += (car->transform().position() - oursFrom).length();
        out.bareTravel += (bare.firstVehiclePosition() - bareFrom).length();
        out.ours.insert(out.ours.end(), ours.begin(), ours.end());
        out.bare.insert(out.bare.end(), theirs.begin(), theirs.end());
        if (mean(theirs) > 0) out.roundRatios.push_back(mean(ours) / mean(theirs));
    }
    if (out.ours.empty() && out.problem.empty()) {
        out.problem = "the level ended before it could be measured";
    }
    return out;
}

void parseLevels(int argc, char** argv, int& first, int& last) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--levels=", 9) == 0) {
            std::sscanf(argv[i] + 9, "%d-%d", &first, &last);
        } else if (std::strcmp(argv[i], "--levels") == 0 && i + 1 < argc) {
            std::sscanf(argv[++i], "%d-%d", &first, &last);
        }
    }
    if (last < first) last = first;
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1, last = 10;
    parseLevels(argc, argv, first, last);
    registerEngineTypes();
    game::registerGameTypes();
    Prefs::openInMemory();
    Log::setEcho(std::getenv("MUD_BENCH_LOG") != nullptr);

    std::string scene = "GamePlay", label;
    if (!SceneManager::exists(scene)) {
        SceneManager::setContentDir(MUD_FIXTURES_DIR "/content");
        scene = "GameplayRun";
        label = ", fixture scene";
    }
    const std::string goal = "ratio <= 1.3, mean < 1 ms";
    printHeader();
    for (int level = first; level <= last; ++level) {
        const std::string figure =
            "gameplay frame, level " + std::to_string(level) + " (headless, driving" + label + ")";
        LevelResult r = measureLevel(scene, level);
        if (!r.problem.empty()) {
            print({figure, "n/a (" + r.problem + ")", "-", "-", goal, "n/a"});
            continue;
        }
        const double oursMean = mean(r.ours), bareMean = mean(r.bare);
        const double ratioMedian = median(r.roundRatios);
        print({figure, "mean " + ms(oursMean) + ", p99 " + ms(percentile(r.ours, 99)),
               "Bullet alone, same world: mean " + ms(bareMean), ratio(ratioMedian), goal,
               verdict(ratioMedian <= kRatioGoal && oursMean < kMeanGoalMs)});
        std::fprintf(stderr,
                     "level %d: %zu frames, %ld steps, %d restarts, driven by %s; %d static "
                     "objects, %d bodies, "
                     "%d joints, %d vehicles copied (%d skipped); vehicle travelled %.1f m, its "
                     "copy %.1f m\n",
                     level, r.ours.size(), r.steps, r.restarts, r.driver.c_str(),
                     r.counts.staticObjects, r.counts.bodies, r.counts.joints, r.counts.vehicles,
                     r.counts.skipped, r.oursTravel, r.bareTravel);
    }
    World::get().reset();
    return 0;
}
