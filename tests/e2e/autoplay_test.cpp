// The autoplay demo through the real binary and the shipped content: from the main menu's
// consent through the showroom and level selection into levels the autopilot drives.
#include <string>
#include <vector>

#include "e2e/driver_session.h"

namespace mud::test {
namespace {

using Result = MudlarkProcess::Result;

// Runs the game to its exit and collects its output. The text after --levels may be a range such
// as "1-2" or a single level such as "5".
Result autoplay(const ScratchDir& data, const std::string& levels) {
    return MudlarkProcess::run(
        {{"--headless", "--autoplay", "--levels", levels, "--data-dir", data.path()}});
}

// Looks for each entry only after the end of the previous match, so order counts, while other
// output in between is ignored. Entries are substrings: "level 1 completed in" matches whatever
// time follows it.
void expectLines(const std::string& out, const std::vector<std::string>& lines) {
    size_t from = 0;
    for (const std::string& line : lines) {
        size_t at = out.find(line, from);
        EXPECT_NE(at, std::string::npos) << "missing, or out of order: " << line << "\n" << out;
        // After a miss the search position stays put, so one absent line does not make the later
        // ones fail with it.
        if (at != std::string::npos) from = at + line.size();
    }
}

TEST(Autoplay, PlaysFromTheMenusThroughATrackAndATownLevel) {
    ScratchDir data;
    Result r = autoplay(data, "1-2");
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    expectLines(r.out, {
                           "scene MainMenu",
                           "consent accepted",
                           "scene CharacterSelection",
                           "showroom: Jeep chosen, 500 coins",
                           "scene LevelSelection",
                           "level 1 (track, Jeep) try 1",
                           "level 1 message: \"Drive carefully on muddy offroad track",
                           "level 1 Checkpoint1 passed",
                           "level 1 released level1Sheeps",
                           "level 1 Checkpoint2 passed",
                           "level 1 completed in",
                           "level 2 unlocked",
                           "level 2 (town, Jeep) try 1",
                           "level 2 released level2Pigeons",
                           "level 2 completed in",
                           "level 3 unlocked",
                           "2 of 2 levels completed",
                       });

    // The progress is the player's: on disk, read by a fresh run of the game.
    Result store = MudlarkProcess::run({{"--headless", "--drive", "--data-dir", data.path()}},
                                       "{\"cmd\":\"prefsDisk\"}\n");
    // Only the first line of output is the answer to prefsDisk, so the text is cut at the first
    // newline before parsing.
    const json values = json::parse(store.out.substr(0, store.out.find('\n')))["values"];
    // Stops the test here, because reading a missing key from a const json object is undefined.
    ASSERT_TRUE(values.contains("unlockedLevels")) << store.out;
    EXPECT_EQ(values["unlockedLevels"]["value"], 3);
    // The 500 coins shown in the showroom plus 800 for two levels make 1300, and the balance must
    // be strictly above that.
    EXPECT_GT(values["currency"]["value"].get<double>(), 500 + 2 * 400);
}

TEST(Autoplay, PutsOutTheBarnAndThenTheShopInLevelFive) {
    ScratchDir data;
    // A fresh data directory has no progress, so the run has to open levels 1 to 5 itself before
    // it can play level 5.
    Result r = autoplay(data, "5");
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    expectLines(r.out, {
                           "demo: levels 1 to 5 opened",
                           "level 5 (track, Jeep) try 1",
                           "level 5 released level5Stones",
                           "level 5 fire out: BurningBarn",
                           "level 5 message: \"Now extinguish the city shop\"",
                           "level 5 fire out: BurningShop",
                           "level 5 completed in",
                           "1 of 1 levels completed",
                       });
}

}  // namespace
}  // namespace mud::test
