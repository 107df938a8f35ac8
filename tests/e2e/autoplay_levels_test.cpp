// Each level of the shipped content played by the autopilot through `mudlark --headless
// --autoplay`, one run per level in its own test so that the levels run side by side: the
// countdown it leaves, the hazards each checkpoint releases and what they then do, the fires,
// the level-10 course, the four vehicles, and the ways a run fails.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/autoplay_lines.h"
#include "support/mudlark_process.h"

namespace mud::test {
namespace {

using nlohmann::json;

constexpr double kCountdown[] = {130, 130, 130, 150, 130, 190, 190, 150, 280, 330};
constexpr double kSpareShare = 0.2;  // of the countdown, left at the finish
constexpr int kVehicleCount = 4;

// A returning player: consent given on an earlier day, the levels up to `unlocked` open and
// `coins` in the wallet.
void seedPlayer(const std::string& dataDir, int unlocked, double coins = 500.0) {
    const std::vector<json> prefs = {
        {{"cmd", "setPref"}, {"key", "privacy"}, {"int", 1}},
        {{"cmd", "setPref"}, {"key", "unlockedLevels"}, {"int", unlocked}},
        {{"cmd", "setPref"}, {"key", "currency"}, {"float", coins}},
        {{"cmd", "quit"}},
    };
    std::string input;
    for (const json& p : prefs) input += p.dump() + "\n";
    const MudlarkProcess::Result r =
        MudlarkProcess::run({{"--headless", "--drive", "--data-dir", dataDir}}, input);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
}

MudlarkProcess::Result autoplay(const std::string& dataDir, std::vector<std::string> extra) {
    std::vector<std::string> args = {"--headless", "--autoplay", "--data-dir", dataDir};
    args.insert(args.end(), extra.begin(), extra.end());
    return MudlarkProcess::run({args});
}

// The level finished within its countdown with the spare share left; prints the figure.
void expectSpareTime(const std::vector<AutoplayEvent>& events, int level, const std::string& out,
                     const std::string& who = "") {
    const double left = secondsLeft(events, level);
    const double countdown = kCountdown[level - 1];
    std::printf("level %2d%s: %5.1f s of %3.0f s left (%2.0f %%)\n", level, who.c_str(), left,
                countdown, 100.0 * left / countdown);
    EXPECT_GE(left, kSpareShare * countdown) << "level " << level << who << "\n" << out;
}

// What a level's run must show, beyond its completion.
struct LevelCase {
    int level;
    // Every checkpoint line, in order: the hazard table for the level.
    std::vector<std::string> checkpoints;
    // What the briefing releases as it closes ("" for nothing).
    std::string briefingRelease;
    // What the released hazards are seen to do, in any order.
    std::vector<std::string> motions;
    // Fire stages and the messages between them, in order.
    std::vector<std::string> fires;
    // How the run reaches its end: the finish area, the end-of-course mark, or "" when the
    // last fire completes the level.
    std::string ending;
};

void PrintTo(const LevelCase& c, std::ostream* os) {
    *os << "level " << c.level;
}

const std::string kShop = "message \"Now extinguish the city shop\"";

const LevelCase kLevels[] = {
    {1, {"checkpoint 1: sheep released", "checkpoint 2"}, "", {"sheep walk"}, {}, "finish"},
    {2, {}, "pigeons", {"pigeons fly"}, {}, "finish"},
    {3, {"checkpoint 1: stones released", "checkpoint 2"}, "", {"stones fall"}, {}, "finish"},
    {4, {}, "pigeons", {"pigeons fly"}, {}, "finish"},
    {5,
     {"checkpoint 1: stones released", "checkpoint 2: sheep released"},
     "",
     {"stones fall", "sheep walk"},
     {"fire 1 out", kShop, "fire 2 out"},
     ""},
    {6, {}, "pigeons", {"pigeons fly"}, {}, "finish"},
    {7,
     {"checkpoint 1: stones released", "checkpoint 2: more stones released",
      "checkpoint 3: sheep released"},
     "",
     {"stones fall", "more stones fall", "sheep walk"},
     {"fire 1 out"},
     "finish"},
    {8,
     {"checkpoint 1: stones released", "checkpoint 2: sheep released"},
     "",
     {"stones fall", "sheep walk"},
     {"fire 1 out", kShop, "fire 2 out"},
     ""},
    {9,
     {"checkpoint 1: pigeons released", "checkpoint 2: pigeons released",
      "checkpoint 3: pigeons released"},
     "",
     {"pigeons fly"},
     {},
     "end of course"},
    {10,
     {"checkpoint 1: guide 1 released", "checkpoint 2: guide 2 released",
      "checkpoint 3: guide 3 released", "checkpoint 4: guide 4 and the finish line released",
      "checkpoint 5: guide 5 released", "checkpoint 6: guide 6 released",
      "checkpoint 7: guide 7 released", "checkpoint 8: guide 8 released",
      "checkpoint 9: guide 9 released", "checkpoint 10: guide 10 released",
      "checkpoint 11: guide 11 released"},
     "",
     {},
     {},
     "finish"},
};

class AutoplayLevel : public ::testing::TestWithParam<LevelCase> {
protected:
    ScratchDir data;
};

TEST_P(AutoplayLevel, TheAutopilotCompletesItInTimeMeetingEveryHazardAndFire) {
    const LevelCase& c = GetParam();
    seedPlayer(data.path(), c.level);
    const MudlarkProcess::Result r = autoplay(data.path(), {"--levels", std::to_string(c.level)});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const std::vector<AutoplayEvent> run = levelEvents(autoplayEvents(r.out), c.level);
    ASSERT_FALSE(run.empty()) << r.out;
    expectSpareTime(run, c.level, r.out);

    EXPECT_EQ(eventsStartingWith(run, "checkpoint "), c.checkpoints) << joined(run);
    const std::vector<std::string> briefing = eventsStartingWith(run, "hazard released: ");
    if (c.briefingRelease.empty()) {
        EXPECT_TRUE(briefing.empty()) << joined(run);
    } else {
        EXPECT_EQ(briefing, std::vector<std::string>{"hazard released: " + c.briefingRelease})
            << joined(run);
        // The birds go up as the briefing closes, before the vehicle has gone anywhere.
        EXPECT_LT(findEvent(run, "hazard released: "), findEvent(run, "autopilot drives") + 3)
            << joined(run);
    }
    for (const std::string& m : c.motions) {
        EXPECT_GE(findEvent(run, m), 0) << "no '" << m << "' in\n" << joined(run);
    }

    // Fires: each stage in order, before the level ends; a level without a fire has none.
    EXPECT_EQ(missingInOrder(run, c.fires), "") << joined(run);
    EXPECT_EQ(eventsStartingWith(run, "fire ").size(),
              static_cast<size_t>(std::count_if(c.fires.begin(), c.fires.end(),
                                                [](auto& f) { return f.starts_with("fire "); })))
        << joined(run);
    if (!c.ending.empty()) {
        EXPECT_EQ(eventsStartingWith(run, c.ending).size(), 1u) << joined(run);
        if (!c.fires.empty()) {
            // The fire leaves play going on to the finish.
            EXPECT_LT(findEvent(run, c.fires.back()), findEvent(run, c.ending)) << joined(run);
        }
    } else {
        // The last fire completes the level without a finish area.
        EXPECT_LT(findEvent(run, "finish"), 0) << joined(run);
        EXPECT_LT(findEvent(run, "end of course"), 0) << joined(run);
    }
    EXPECT_LT(findEvent(run, "hit "), 0) << joined(run);
    EXPECT_GE(findEvent(autoplayEvents(r.out), "unlocked " + std::to_string(c.level + 1)), 0)
        << r.out;
    // The star thresholds are set so that this run earns two of three: the table's row reads
    // level, "complete", the time left ("57.1 s"), the coins, then the stars.
    std::istringstream table(r.out.substr(r.out.find("\nlevel  result") + 1));
    std::vector<std::string> cells;
    for (std::string line; std::getline(table, line);) {
        std::istringstream words(line);
        std::vector<std::string> w{std::istream_iterator<std::string>(words), {}};
        if (!w.empty() && w[0] == std::to_string(c.level)) cells = w;
    }
    ASSERT_GE(cells.size(), 6u) << r.out;
    EXPECT_EQ(cells[1], "complete");
    EXPECT_EQ(cells[5], "2/3") << r.out;
}

INSTANTIATE_TEST_SUITE_P(TenLevels, AutoplayLevel, ::testing::ValuesIn(kLevels),
                         [](const auto& info) {
                             return "Level" + std::to_string(info.param.level);
                         });

// The free Jeep drives every level above; the three bought vehicles drive the first two, one
// offroad and one in town, bought in the showroom with the coins in the wallet.
struct VehicleCase {
    int vehicle;
    std::string name;
};

void PrintTo(const VehicleCase& c, std::ostream* os) {
    *os << c.name;
}

class AutoplayVehicle : public ::testing::TestWithParam<VehicleCase> {
protected:
    ScratchDir data;
};

TEST_P(AutoplayVehicle, ItCompletesTheFirstTwoLevelsInTime) {
    const VehicleCase& c = GetParam();
    seedPlayer(data.path(), 1, 5000.0);
    const MudlarkProcess::Result r =
        autoplay(data.path(), {"--levels", "1-2", "--vehicle", std::to_string(c.vehicle)});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const std::vector<AutoplayEvent> events = autoplayEvents(r.out);
    EXPECT_EQ(missingInOrder(events, {"scene CharacterSelection", "bought the " + c.name,
                                      "vehicle " + c.name + " chosen", "level 1 picked"}),
              "")
        << r.out;
    for (int level = 1; level <= 2; ++level) {
        const std::vector<AutoplayEvent> run = levelEvents(events, level);
        ASSERT_FALSE(run.empty()) << r.out;
        EXPECT_GE(findEvent(run, "autopilot drives Car" + std::to_string(c.vehicle)), 0)
            << joined(run);
        expectSpareTime(run, level, r.out, " (" + c.name + ")");
    }
}

INSTANTIATE_TEST_SUITE_P(BoughtVehicles, AutoplayVehicle,
                         ::testing::Values(VehicleCase{2, "Pickup"}, VehicleCase{3, "Hauler"},
                                           VehicleCase{4, "Rally"}),
                         [](const auto& info) { return info.param.name; });

TEST(AutoplayVehicleChoice, AVehicleThePlayerCannotAffordStopsTheRunAndSaysWhy) {
    ScratchDir data;
    const MudlarkProcess::Result r = autoplay(data.path(), {"--levels", "1", "--vehicle", "4"});
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_EQ(missingInOrder(autoplayEvents(r.out), {"cannot buy the Rally: 500 coins"}), "")
        << r.out;
    EXPECT_EQ(r.out.find("scene GamePlay"), std::string::npos) << r.out;
}

// The shipped content with one designer edit: level 1's route bent through something the
// vehicle must not touch, so that the autopilot drives into it as a careless player would.
struct FailureCase {
    const char* what;
    const char* routePoint;  // the route point moved, as the scene file has it
    const char* to;          // where it goes: onto the thing
    const char* held;        // the event when the vehicle is held ("" when it is not)
    const char* why;         // the failure line's reason
    double failsAfter;       // seconds from the hold to the failure
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.what;
}

const FailureCase kFailures[] = {
    {"Obstacle", R"("name": "P04", "position": [-594.44, 0, -159.1])",
     R"("name": "P04", "position": [-580.85, 0, -167.22])", "hit Rock00", "hit Rock00", 3.0},
    {"FailureArea", R"("name": "P01", "position": [-709.23, 0, -80.1])",
     R"("name": "P01", "position": [-721.04, 0, -89.32])", "", "drove into Edge00", 0.0},
};

class AutoplayFailure : public ::testing::TestWithParam<FailureCase> {
protected:
    std::string contentWithBentRoute(const FailureCase& c) {
        namespace fs = std::filesystem;
        const fs::path to = fs::path(content.path()) / "content";
        fs::copy(MUD_FIXTURES_DIR "/../../content", to, fs::copy_options::recursive);
        const fs::path scene = to / "scenes" / "GamePlay.json";
        std::ifstream in(scene);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t at = text.find(c.routePoint);
        EXPECT_NE(at, std::string::npos) << "level 1's route is not where the test expects it";
        if (at != std::string::npos) text.replace(at, std::string(c.routePoint).size(), c.to);
        std::ofstream(scene) << text;
        return to.string();
    }

    ScratchDir data;
    ScratchDir content;
};

TEST_P(AutoplayFailure, DrivingIntoItFailsTheLevel) {
    const FailureCase& c = GetParam();
    const MudlarkProcess::Result r =
        autoplay(data.path(), {"--levels", "1", "--content", contentWithBentRoute(c)});
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    const std::vector<AutoplayEvent> run = levelEvents(autoplayEvents(r.out), 1);
    ASSERT_FALSE(run.empty()) << r.out;
    const std::string failed = std::string("level 1 failed: ") + c.why;
    ASSERT_TRUE(run.back().text.starts_with(failed)) << joined(run);
    if (*c.held) {
        const int held = findEvent(run, c.held);
        ASSERT_GE(held, 0) << joined(run);
        EXPECT_NEAR(run.back().at - run[static_cast<size_t>(held)].at, c.failsAfter, 0.25)
            << joined(run);
    } else {
        EXPECT_LT(findEvent(run, "hit "), 0) << joined(run);
    }
    EXPECT_LT(findEvent(run, "finish"), 0) << joined(run);
    // The failure panel is up with its native ad (the failure interstitial fills only every
    // second request, and this is the first).
    EXPECT_GE(findEvent(run, "ad native placement 8"), 0) << joined(run);
}

INSTANTIATE_TEST_SUITE_P(LevelOne, AutoplayFailure, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace mud::test
