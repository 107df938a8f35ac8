// A player who presses anything: random clicks on the buttons that can be pressed, taps and
// drags of the pointer, Escape, F5 and the arrows, uneven frame times, across every shipped
// scene, with the game's own rules checked after every frame. Seeds are fixed, so a broken
// run repeats exactly: rerun one with --gtest_filter and MUD_MONKEY_SEED=<seed>.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/ads/ad_sdk.h"
#include "engine/core/input.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/prefs/prefs.h"
#include "game/state/game_constants.h"
#include "reliability/driven_game.h"
#include "reliability/real_game.h"

namespace mud::test {
namespace {

using GC = game::GameConstants;

constexpr int kSeeds = 100;
constexpr int kSeedsPerBatch = 10;
constexpr long kFramesPerSeed = 5000;
constexpr int kMaxReportsPerSeed = 5;

struct Vehicle {
    std::string_view key;
    float price;
};
constexpr Vehicle kBought[] = {{GC::car2, 1500.0f}, {GC::car3, 3000.0f}, {GC::car4, 5000.0f}};
// The most one frame can pay: a level's reward (400 and at most its time limit in seconds)
// and the rewarded videos that completed in it.
constexpr float kMostForALevel = 400.0f + 330.0f;
constexpr float kRewardedVideoCoins = 200.0f;

// What the rules compare from one frame to the next.
struct Progress {
    bool hasCoins = false;
    float coins = 0;
    int unlocked = 0;
    bool owned[3] = {};
    size_t completions = 0;
    bool levelComplete = false;

    static Progress now() {
        Progress p;
        p.hasCoins = Prefs::hasKey(GC::currency);
        p.coins = Prefs::getFloat(GC::currency, 0.0f);
        p.unlocked = Prefs::getInt(GC::unlockedLevels, 0);
        for (int i = 0; i < 3; ++i) p.owned[i] = Prefs::getInt(kBought[i].key) == 1;
        p.completions = AdSdk::completionsDelivered();
        p.levelComplete = GC::isLevelComplete;
        return p;
    }
};

// The rules every frame keeps; each broken one is one line.
std::vector<std::string> brokenRules(const Progress& before, const Progress& after) {
    std::vector<std::string> broken;
    const float scale = Time::timeScale();
    if (scale != 0.0f && scale != 1.0f) broken.push_back("time scale " + std::to_string(scale));
    if (after.hasCoins && !(after.coins >= 0.0f)) {
        broken.push_back("coins " + std::to_string(after.coins));
    }
    if (after.unlocked < before.unlocked) {
        broken.push_back("unlockedLevels went from " + std::to_string(before.unlocked) + " to " +
                         std::to_string(after.unlocked));
    }
    float paid = before.coins - after.coins;
    float income = kRewardedVideoCoins * static_cast<float>(after.completions - before.completions);
    if (after.levelComplete && !before.levelComplete) income += kMostForALevel;
    for (int i = 0; i < 3; ++i) {
        if (after.owned[i] && !before.owned[i] && paid + income < kBought[i].price - 0.01f) {
            broken.push_back(std::string(kBought[i].key) + " bought for " + std::to_string(paid));
        }
    }
    const int flags = GC::ActiveCar1 + GC::ActiveCar2 + GC::ActiveCar3 + GC::ActiveCar4;
    if (flags > 1) broken.push_back(std::to_string(flags) + " ActiveCar flags set");
    return broken;
}

struct SeedRun {
    long frames = 0;
    std::map<std::string, long> framesIn;  // per scene
    std::map<std::string, long> loads;     // per scene
    std::vector<std::string> broken;
    long restarts = 0;
    Monkey::Counts input;
};

// Every other seed starts at the main menu, as the game does; the rest start in each shipped
// scene in turn, as `--scene` can.
std::string startSceneFor(int seed, const std::vector<std::string>& scenes) {
    if (seed % 2 == 0 || scenes.empty()) return "MainMenu";
    return scenes[static_cast<size_t>(seed / 2) % scenes.size()];
}

// Three seeds in four play a returning player's store, rich enough to buy vehicles and with
// levels unlocked; the fourth a fresh install.
void returningPlayer(int seed) {
    if (seed % 4 == 0) return;
    std::mt19937 rng(static_cast<unsigned>(seed));
    constexpr float kBalances[] = {1499.5f, 1500.0f, 3000.5f, 5000.0f, 12000.0f};
    Prefs::setFloat(GC::currency, kBalances[rng() % std::size(kBalances)]);
    Prefs::setInt(GC::unlockedLevels, static_cast<int>(1 + rng() % 11));
    for (const Vehicle& v : kBought) {
        if (rng() % 3 == 0) Prefs::setInt(v.key, 1);
    }
    if (rng() % 2 == 0) Prefs::setInt(GC::privacy, 1);
}

SeedRun runSeed(int seed, const std::vector<std::string>& scenes) {
    SeedRun run;
    RealGame::startProcess(static_cast<std::uint64_t>(seed));
    returningPlayer(seed);
    const std::string first = startSceneFor(seed, scenes);
    if (std::string error = RealGame::load(first); !error.empty()) {
        run.broken.push_back("start scene " + first + ": " + error);
        return run;
    }
    Monkey monkey(0x9e3779b97f4a7c15ull * static_cast<std::uint64_t>(seed + 1));
    Progress before = Progress::now();
    const Scene* scene = &World::get().activeScene();
    ++run.loads[first];
    for (long f = 0; f < kFramesPerSeed; ++f) {
        const float dt = monkey.nextFrame();
        World::get().frame(dt);
        ++run.framesIn[SceneManager::activeSceneName()];
        if (&World::get().activeScene() != scene) {
            scene = &World::get().activeScene();
            ++run.loads[scene->name()];
        }
        const Progress after = Progress::now();
        for (const std::string& rule : brokenRules(before, after)) {
            if (run.broken.size() < kMaxReportsPerSeed) {
                run.broken.push_back("seed " + std::to_string(seed) + " frame " +
                                     std::to_string(f) + " in " + SceneManager::activeSceneName() +
                                     ": " + rule);
            }
        }
        before = after;
        if (Application::quitRequested()) {
            RealGame::restartProcess();
            ++run.restarts;
            before = Progress::now();
        }
    }
    run.frames = kFramesPerSeed;
    run.input = monkey.counts();
    return run;
}

class Monkeys : public testing::TestWithParam<int> {};

TEST_P(Monkeys, KeepEveryRuleOnEveryFrame) {
    if (!isShipped("MainMenu")) GTEST_SKIP() << "the game has no main menu scene yet";
    const std::vector<std::string> scenes = shippedScenes();
    const int firstSeed = GetParam() * kSeedsPerBatch;
    std::vector<int> seeds;
    for (int s = firstSeed; s < firstSeed + kSeedsPerBatch; ++s) seeds.push_back(s);
    if (const char* one = std::getenv("MUD_MONKEY_SEED")) {
        const int s = std::atoi(one);
        if (s < firstSeed || s >= firstSeed + kSeedsPerBatch) GTEST_SKIP() << "another batch";
        seeds = {s};
    }

    const auto began = std::chrono::steady_clock::now();  // reported, never asserted
    std::map<std::string, long> framesIn, loads;
    std::vector<std::string> broken;
    Monkey::Counts input;
    long restarts = 0;
    for (int seed : seeds) {
        const SeedRun run = runSeed(seed, scenes);
        for (const auto& [scene, n] : run.framesIn) framesIn[scene] += n;
        for (const auto& [scene, n] : run.loads) loads[scene] += n;
        broken.insert(broken.end(), run.broken.begin(), run.broken.end());
        input.clicks += run.input.clicks;
        input.taps += run.input.taps;
        input.drags += run.input.drags;
        input.keys += run.input.keys;
        input.adsFinished += run.input.adsFinished;
        restarts += run.restarts;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::string visited;
    for (const auto& [scene, n] : framesIn) {
        visited +=
            " " + scene + " " + std::to_string(n) + " (" + std::to_string(loads[scene]) + " loads)";
    }
    std::printf(
        "monkey: seeds %d-%d x %ld frames in %.1f s; frames per scene:%s; %ld clicks, %ld taps, "
        "%ld drags, %ld keys, %ld videos finished, %ld restarts; rules broken: %zu\n",
        seeds.front(), seeds.back(), kFramesPerSeed, seconds, visited.c_str(), input.clicks,
        input.taps, input.drags, input.keys, input.adsFinished, restarts, broken.size());
    for (const std::string& line : broken) ADD_FAILURE() << line;
}

INSTANTIATE_TEST_SUITE_P(Seeds, Monkeys, testing::Range(0, kSeeds / kSeedsPerBatch),
                         [](const testing::TestParamInfo<int>& p) {
                             return "Seeds" + std::to_string(p.param * kSeedsPerBatch) + "To" +
                                    std::to_string(p.param * kSeedsPerBatch + kSeedsPerBatch - 1);
                         });

}  // namespace
}  // namespace mud::test
