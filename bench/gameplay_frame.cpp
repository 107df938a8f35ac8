// Headless gameplay frames of each of the ten levels while the vehicle drives, beside the same
// level's physics world stepped on Bullet alone. Each round copies our physics world as it
// stands, runs our frames, then steps the copy as many times with the controls our vehicles
// had and the objects our code moved (traffic, walkers) moved to the same poses, so both
// advance the same world along the same drive. Goals: a ratio of at most 1.3 and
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

#include "bench/bench_level.h"
#include "bench/bench_process.h"
#include "bench/bench_table.h"
#include "bench/yardsticks/bullet_world_copy.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/prefs/prefs.h"
#include "game/register_game.h"

namespace {

using namespace mud;
using namespace mud::bench;
constexpr float kDt = kFrameTime;
constexpr int kRounds = 15;        // a median over many short rounds rides out a busy machine
constexpr int kRoundFrames = 120;  // two seconds of driving
constexpr int kMaxRestarts = 20;
// The copy is new each round, and its second step sorts the level's static objects into its
// broadphase's tree of still objects: 0.4 ms in level 6, twenty steps' worth, that a program
// on Bullet alone pays once when a level loads. The first frames of a round are played on
// both sides but timed on neither (ours are slower too, just after the copy is made).
constexpr int kSettleFrames = 3;
constexpr double kRatioGoal = 1.3;
constexpr double kMeanGoalMs = 1.0;

struct LevelResult {
    std::vector<double> ours;  // every measured frame
    std::vector<double> roundRatios;
    std::vector<double> unsettledRatios;  // the same with the settling frames timed
    std::vector<double> bare;             // the copy's steps, per frame of ours
    long steps = 0;
    int restarts = 0;
    double oursTravel = 0, bareTravel = 0;
    BulletWorldCopy::Counts counts;
    std::string driver;
    std::string problem;
};

LevelResult measureLevel(const std::string& scene, int level) {
    LevelResult out;
    std::unique_ptr<Driver> driver = startLevel(scene, level, out.problem);
    if (!driver) return out;
    out.driver = driver->name();
    World& world = World::get();

    struct Recorded {
        long steps;
        BulletWorldCopy::Controls controls;
        BulletWorldCopy::Moves moves;  // the poses our code gave objects, as the steps saw them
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
            recorded.push_back(
                {Physics::stepCount() - before, std::move(controls), bare.takeMoves()});
        }
        for (const Recorded& f : recorded) {
            const auto t0 = Clock::now();
            bare.move(f.moves);
            for (long s = 0; s < f.steps; ++s) bare.step(kDt, f.controls);
            const auto t1 = Clock::now();
            theirs.push_back(msBetween(t0, t1));
            out.steps += f.steps;
        }
        out.oursTravel += (car->transform().position() - oursFrom).length();
        out.bareTravel += (bare.firstVehiclePosition() - bareFrom).length();
        if (mean(theirs) > 0) out.unsettledRatios.push_back(mean(ours) / mean(theirs));
        const auto settled = static_cast<long>(std::min<size_t>(kSettleFrames, ours.size()));
        ours.erase(ours.begin(), ours.begin() + settled);
        theirs.erase(theirs.begin(), theirs.begin() + settled);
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

    const LevelScene scene = levelScene();
    const std::string label = scene.label.empty() ? "" : ", " + scene.label;
    const std::string goal = "ratio <= 1.3, mean < 1 ms";
    printHeader();
    for (int level = first; level <= last; ++level) {
        const std::string figure =
            "gameplay frame, level " + std::to_string(level) + " (headless, driving" + label + ")";
        LevelResult r = measureLevel(scene.name, level);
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
                     "copy %.1f m; ratio %.2f with each round's first %d frames timed too\n",
                     level, r.ours.size(), r.steps, r.restarts, r.driver.c_str(),
                     r.counts.staticObjects, r.counts.bodies, r.counts.joints, r.counts.vehicles,
                     r.counts.skipped, r.oursTravel, r.bareTravel, median(r.unsettledRatios),
                     kSettleFrames);
    }
    print({"peak resident memory, headless, the levels above played in turn in one process",
           megabytes(ownPeakMB()), "-", "-", "<= 80 MB (the headless autoplay's goal)",
           verdict(ownPeakMB() <= 80)});
    World::get().reset();
    return 0;
}
