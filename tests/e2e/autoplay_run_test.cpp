// `mudlark --headless --autoplay` on the shipped content from a fresh data directory: the
// whole game played from the main menu, the events it prints, the closing table, the exit
// status and what it leaves in the store.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/autoplay_lines.h"
#include "support/mudlark_process.h"

namespace mud::test {
namespace {

using nlohmann::json;

class AutoplayRun : public ::testing::Test {
protected:
    // The shipped content with level 1's route taken away: the autopilot has nowhere to
    // drive, so the level's countdown runs out.
    std::string contentWithoutLevelOneRoute() {
        namespace fs = std::filesystem;
        const fs::path from = MUD_FIXTURES_DIR "/../../content";
        const fs::path to = fs::path(content.path()) / "content";
        fs::copy(from, to, fs::copy_options::recursive);
        const fs::path scene = to / "scenes" / "GamePlay.json";
        std::ifstream in(scene);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string route = R"("id": "route1", "name": "Route")";
        const size_t at = text.find(route);
        EXPECT_NE(at, std::string::npos) << "level 1's route is not where the test expects it";
        if (at != std::string::npos) {
            text.replace(at, route.size(), R"("id": "route1", "name": "Unmarked")");
        }
        std::ofstream(scene) << text;
        return to.string();
    }

    MudlarkProcess::Result autoplay(std::vector<std::string> extra) {
        std::vector<std::string> args = {"--headless", "--autoplay", "--data-dir", data.path()};
        args.insert(args.end(), extra.begin(), extra.end());
        return MudlarkProcess::run({args});
    }

    // What a fresh start of the game would read from the store.
    json disk() {
        const MudlarkProcess::Result r = MudlarkProcess::run(
            {{"--headless", "--drive", "--data-dir", data.path()}}, "{\"cmd\": \"prefsDisk\"}\n");
        json answer = json::parse(r.out.substr(0, r.out.find('\n')), nullptr, false);
        EXPECT_FALSE(answer.is_discarded()) << r.out << r.err;
        return answer.is_discarded() ? json::object() : answer["values"];
    }

    // Each of `wanted` starts some event line, in this order.
    static void expectInOrder(const std::string& out, const std::vector<std::string>& wanted) {
        EXPECT_EQ(missingInOrder(autoplayEvents(out), wanted), "") << "not in order in:\n" << out;
    }

    // The closing table's row of `level`, split into its cells: result, time left, coins,
    // note, then the record's stars and best time.
    static std::vector<std::string> row(const std::string& out, int level) {
        const std::regex cells(
            R"(^ *([0-9]+)  (\S+(?: \S+)?) +(\S+(?: s)?) +(\S+) +(\S+) +(\S+(?: s)?)  ?(.*)$)");
        std::istringstream in(out.substr(out.find("\nlevel  result")));
        std::smatch m;
        for (std::string line; std::getline(in, line);) {
            if (std::regex_match(line, m, cells) && std::stoi(m[1]) == level) {
                return {m[2], m[3], m[4], m[7], m[5], m[6]};
            }
        }
        return {};
    }

    ScratchDir data;
    ScratchDir content;
};

TEST_F(AutoplayRun, TheFirstLevelIsPlayedFromTheMainMenuAndItsRewardIsSaved) {
    const MudlarkProcess::Result r = autoplay({"--levels", "1-1"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;

    expectInOrder(
        r.out, {"scene MainMenu", "consent accepted", "scene CharacterSelection",
                "vehicle Jeep chosen", "scene LevelSelection", "level 1 picked", "scene GamePlay",
                "briefing \"Drive carefully on muddy offroad track", "autopilot drives",
                "checkpoint 1: sheep released", "finish", "ad interstitial placement 2",
                "level 1 complete: ", "unlocked 2", "scene MainMenu"});

    // The reward line and the table agree, and the coins are on disk with the unlock.
    std::smatch m;
    const std::regex complete(R"(level 1 complete: ([0-9.]+) s left, \+([0-9]+) coins)");
    ASSERT_TRUE(std::regex_search(r.out, m, complete)) << r.out;
    const double secondsLeft = std::stod(m[1]);
    const int coins = std::stoi(m[2]);
    EXPECT_GT(secondsLeft, 1.0);
    EXPECT_NEAR(coins, 400 + secondsLeft, 0.51);
    const std::vector<std::string> cells = row(r.out, 1);
    ASSERT_EQ(cells.size(), 6u) << r.out;
    EXPECT_EQ(cells[0], "complete");
    EXPECT_EQ(cells[2], "+" + std::to_string(coins));
    // The run is the level's first record: its time left is the best, with the stars it earned.
    EXPECT_EQ(cells[5], cells[1]);
    EXPECT_NE(cells[4], "-");

    const json saved = disk();
    EXPECT_EQ(saved["unlockedLevels"]["value"], 2) << saved.dump();
    EXPECT_NEAR(saved["currency"]["value"].get<double>(), 500.0 + 400.0 + secondsLeft, 0.051);
    EXPECT_EQ(saved["privacy"]["value"], 1);
}

TEST_F(AutoplayRun, AFailedLevelSaysWhyAndIsSkippedWithTheRewardedVideo) {
    const MudlarkProcess::Result r = autoplay(
        {"--levels", "1-2", "--content", contentWithoutLevelOneRoute(), "--seconds", "165"});
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    expectInOrder(r.out,
                  {"scene GamePlay", "autopilot drives", "level 1 failed: the countdown ran out",
                   "ad rewarded video placement 7", "scene LevelSelection",
                   "level 1 skipped after a rewarded video", "level 2 picked", "scene GamePlay",
                   "briefing \"Drive carefully on farm track"});
    const std::vector<std::string> cells = row(r.out, 1);
    ASSERT_EQ(cells.size(), 6u) << r.out;
    EXPECT_EQ(cells[0], "failed");
    EXPECT_EQ(cells[1], "1.0 s");
    EXPECT_EQ(cells[3], "the countdown ran out");
    EXPECT_EQ(row(r.out, 2).at(3), "the run's frame limit was reached") << r.out;
    EXPECT_EQ(disk()["unlockedLevels"]["value"], 2) << "the skip opens level 2";
}

TEST_F(AutoplayRun, ALockedLevelStopsTheRunAndSaysWhy) {
    const MudlarkProcess::Result r = autoplay({"--levels", "3-4"});
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    expectInOrder(r.out, {"scene LevelSelection", "level 3 is locked"});
    EXPECT_EQ(row(r.out, 3).at(0), "locked") << r.out;
    EXPECT_EQ(row(r.out, 4).at(0), "not played") << r.out;
    EXPECT_EQ(r.out.find("scene GamePlay"), std::string::npos) << r.out;
}

TEST_F(AutoplayRun, TheFrameLimitEndsARunThatHasNotFinished) {
    const MudlarkProcess::Result r = autoplay({"--levels", "1-1", "--seconds", "20"});
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    const std::vector<std::string> cells = row(r.out, 1);
    ASSERT_EQ(cells.size(), 6u) << r.out;
    EXPECT_EQ(cells[0], "failed");
    EXPECT_EQ(cells[3], "the run's frame limit was reached");
    EXPECT_EQ(disk()["unlockedLevels"]["value"], 1);
}

// The whole game in one run, the way a new player meets it: the coins the first levels earn
// buy the next vehicle in the showroom.
TEST_F(AutoplayRun, AllTenLevelsFromAFreshInstallOpenEveryLevel) {
    const MudlarkProcess::Result r = autoplay({});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    double coins = 0;
    for (int level = 1; level <= 10; ++level) {
        const std::vector<std::string> cells = row(r.out, level);
        ASSERT_EQ(cells.size(), 6u) << r.out;
        EXPECT_EQ(cells[0], "complete") << "level " << level << "\n" << r.out;
        coins += std::stod(cells[2]);
    }
    // Three levels pay for the Pickup, which drives from level 4 on. Each kind of level shows
    // what makes it: two fires and the second objective, the parking mark at the end of the
    // town run, and the mountain's guides with its late finish line.
    expectInOrder(r.out, {"checkpoint 1: sheep released",
                          "level 1 complete",
                          "hazard released: pigeons",
                          "level 2 complete",
                          "level 3 complete",
                          "rating prompt: later",
                          "bought the Pickup for 1500 coins",
                          "vehicle Pickup chosen",
                          "level 4 picked",
                          "autopilot drives Car2",
                          "fire 1 out",
                          "message \"Now extinguish the city shop\"",
                          "fire 2 out",
                          "level 5 complete",
                          "checkpoint 3: sheep released",
                          "level 7 complete",
                          "end of course",
                          "level 9 complete",
                          "checkpoint 4: guide 4 and the finish line released",
                          "level 10 complete",
                          "unlocked 11"});

    const std::regex bought(R"(bought the \w+ for ([0-9]+) coins)");
    for (std::sregex_iterator it(r.out.begin(), r.out.end(), bought), end; it != end; ++it) {
        coins -= std::stod((*it)[1]);
    }
    const json saved = disk();
    EXPECT_EQ(saved["unlockedLevels"]["value"], 11) << saved.dump();
    EXPECT_EQ(saved["car2"]["value"], 1) << saved.dump();
    EXPECT_NEAR(saved["currency"]["value"].get<double>(), 500.0 + coins, 5.0);
}

}  // namespace
}  // namespace mud::test
