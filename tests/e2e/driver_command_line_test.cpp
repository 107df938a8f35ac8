/*
 * Runs the mudlark program as a child process and judges it by exit code, stdout and stderr.
 * Across the tests, 2 means a wrong command line, 1 a run that could not start or content with
 * faults, and 0 success. Most tests use mudlark(), which runs the program to its end; the data
 * directory test instead keeps one process alive while others start, and the seed test talks to a
 * live game through DriverSession. Tests that load a scene give the game a scratch data directory,
 * because a directory in use by one game is refused to another.
 */
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/driver_session.h"

namespace mud::test {
namespace {

using Result = MudlarkProcess::Result;

// `noDisplay` is for the cases that expect no window to be available; the other callers leave it
// false.
Result mudlark(std::vector<std::string> args, bool noDisplay = false) {
    return MudlarkProcess::run({std::move(args), noDisplay});
}

// Counts newlines, so a last line without one is not counted; a result of 1 means exactly one
// newline in the text.
long lineCount(const std::string& text) {
    return std::count(text.begin(), text.end(), '\n');
}

TEST(CommandLine, AWrongCommandLineIsOneErrorLineAndExitCodeTwo) {
    struct Case {
        std::vector<std::string> args;
        // Matched as a substring of stderr, so a case can quote just the part it is about: "from 1
        // to" leaves the upper limit of --frames open.
        const char* error;
    };
    // Some cases are near misses. `--scene --headless` shows that a following option is not taken
    // as a value, and 99999999999999999999 is too large even for an unsigned 64-bit integer. A
    // frame time of 1e-9 over 1e6 seconds is acceptable in each part but asks for 1e15 frames, far
    // over the limit of 1e9. Options that depend on each other or exclude each other are tried
    // with otherwise valid values, so that the combination is what fails.
    const Case cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"stray"}, "unexpected argument 'stray'"},
        {{"--frames"}, "--frames needs a value: N"},
        {{"--scene", "--headless"}, "--scene needs a value: NAME"},
        {{"--frames", "0"}, "--frames: expected a whole number from 1 to"},
        {{"--frames", "12x"}, "--frames: expected a whole number"},
        {{"--frames", "99999999999999999999"}, "--frames: expected a whole number"},
        {{"--headless", "--seconds", "-1"}, "--seconds: expected a number"},
        {{"--headless", "--seconds", "nan"}, "--seconds: expected a number"},
        {{"--headless", "--dt", "0"}, "--dt: expected a frame time"},
        {{"--headless", "--dt=2"}, "--dt: expected a frame time"},
        {{"--headless", "--dt", "1e-9", "--seconds", "1e6"}, "more than 1000000000 frames"},
        {{"--seed", "-1"}, "--seed: expected a whole number"},
        {{"--render-scale", "0.3"}, "--render-scale: expected auto or a scale from 0.5 to 1"},
        {{"--render-scale", "--headless"}, "--render-scale needs a value: auto or 0.5 to 1"},
        {{"--scene="}, "--scene needs a non-empty value"},
        {{"--headless", "--headless"}, "--headless is given twice"},
        {{"--headless=yes"}, "--headless takes no value"},
        {{"--autoplay"}, "--autoplay needs --headless"},
        {{"--headless", "--levels", "1-3"}, "--levels needs --autoplay"},
        {{"--headless", "--autoplay", "--levels", "3-1"}, "--levels: expected A-B"},
        {{"--headless", "--autoplay", "--levels", "0"}, "--levels: expected A-B"},
        // The game has ten levels and four vehicles.
        {{"--headless", "--autoplay", "--levels", "1-11"},
         "--levels: expected A-B with 1 <= A <= B <= 10 (or one level N), got '1-11'"},
        {{"--headless", "--autoplay", "--levels=12"},
         "1 <= A <= B <= 10 (or one level N), got '12'"},
        {{"--headless", "--vehicle", "2"}, "--vehicle needs --autoplay"},
        {{"--headless", "--autoplay", "--vehicle", "5"},
         "--vehicle: expected a vehicle number from 1 to 4, got '5'"},
        {{"--headless", "--autoplay", "--vehicle", "0"}, "--vehicle: expected a vehicle number"},
        {{"--headless", "--autoplay", "--vehicle", "x"}, "--vehicle: expected a vehicle number"},
        {{"--headless", "--drive", "--autoplay"}, "--drive and --autoplay do not go together"},
        {{"--headless", "--frames", "1", "--seconds", "1"},
         "--frames and --seconds do not go together"},
        {{"--headless", "--drive", "--frames", "5"}, "--drive and --frames do not go together"},
        {{"--seconds", "1"}, "--seconds needs --headless"},
        {{"--dt", "0.1"}, "--dt needs --headless or --drive"},
        {{"--screenshot", "a.png"}, "--screenshot needs --frames N"},
        {{"--headless", "--frames", "1", "--screenshot", "a.png"}, "do not go together"},
        {{"--check-scenes", "--headless"}, "--check-scenes and --headless do not go together"},
        {{"--window-available", "--frames", "3"}, "do not go together"},
        {{"--headless", "--content", "/no/such/folder"},
         "--content: no such directory '/no/such/folder'"},
    };
    for (const Case& c : cases) {
        std::string shown;
        // The joined arguments label each failure, since the cases share the same checks.
        for (auto& a : c.args) shown += a + " ";
        Result r = mudlark(c.args);
        EXPECT_EQ(r.exitCode, 2) << shown << "\n" << r.err;
        // Errors belong on stderr alone; a caller reading stdout must get nothing from a refused
        // command line.
        EXPECT_EQ(r.out, "") << shown;
        EXPECT_EQ(lineCount(r.err), 1) << shown << "\n" << r.err;
        // rfind with position 0 can match only at the very start, so this checks the prefix and
        // not just its presence.
        EXPECT_EQ(r.err.rfind("mudlark: ", 0), 0u) << shown << "\n" << r.err;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << shown << "\n" << r.err;
    }
}

TEST(CommandLine, HelpListsEveryOption) {
    // --help comes after another valid option here and still wins: the list is printed and the
    // exit code is 0.
    Result r = mudlark({"--frames", "3", "--help"});
    EXPECT_EQ(r.exitCode, 0);
    for (const char* flag :
         {"--headless", "--dt", "--frames", "--seconds", "--scene", "--seed", "--data-dir",
          "--content", "--screenshot", "--drive", "--autoplay", "--levels", "--vehicle",
          "--check-scenes", "--window-available", "--test-components", "--help"}) {
        // The spaces on both sides demand the whole option name: "--check-scenes" cannot stand in
        // for "--scene", nor can a longer option that merely begins the same way.
        EXPECT_NE(r.out.find(std::string(" ") + flag + " "), std::string::npos) << flag;
    }
}

TEST(CommandLine, CheckScenesPrintsOneLinePerFault) {
    // The report goes to stdout, and comparing it whole fixes the order of the files as well as
    // the wording, with no summary line after the faults.
    Result broken = mudlark({"--check-scenes", "--content", MUD_FIXTURES_DIR "/driver/broken"});
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_EQ(broken.out,
              "scenes/BadReference.json: object 'A', Button.onClick: missing reference #ghost\n"
              "scenes/UnknownType.json: object 'B': unknown component type 'Spaceship'\n");

    Result good =
        mudlark({"--check-scenes", "--content", MUD_FIXTURES_DIR "/driver", "--test-components"});
    EXPECT_EQ(good.exitCode, 0) << good.out;
    // Content without faults also prints one line, so the exit code, not the line count, tells it
    // from content with a single fault.
    EXPECT_EQ(lineCount(good.out), 1);

    // Without the test components the probe is an unknown type: that is content to fix.
    Result plain = mudlark({"--check-scenes", "--content", MUD_FIXTURES_DIR "/driver"});
    EXPECT_EQ(plain.exitCode, 1);
    EXPECT_NE(plain.out.find("unknown component type 'DriverProbe'"), std::string::npos);
}

TEST(CommandLine, HeadlessRunsStopAfterTheirRealTimeAndQuitAsTheApplicationWould) {
    struct Case {
        std::vector<std::string> limit;
        long frames;
    };
    // `frames` is the frame at which the run must quit. One second gives 60 frames at the default
    // frame time; 0.5 s at 0.1 s a frame gives 5; 0.25 s at 0.1 s is 2.5 frames and becomes 3, so
    // the run is not cut short of the time asked for.
    const Case cases[] = {
        {{"--frames", "5"}, 5},
        {{"--seconds", "1"}, 60},
        {{"--seconds", "0.5", "--dt", "0.1"}, 5},
        {{"--seconds", "0.25", "--dt", "0.1"}, 3},
    };
    for (const Case& c : cases) {
        ScratchDir data;
        std::vector<std::string> args = {"--headless", "--content",  MUD_FIXTURES_DIR "/driver",
                                         "--scene",    "DriverMain", "--test-components",
                                         "--data-dir", data.path()};
        // The limit goes last, after the options that the cases share.
        args.insert(args.end(), c.limit.begin(), c.limit.end());
        Result r = mudlark(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // The newline after the number ends the match, so an expected frame 5 is not satisfied by
        // frame 50.
        EXPECT_NE(r.err.find("main: quit at frame " + std::to_string(c.frames) + "\n"),
                  std::string::npos)
            << c.limit[1] << "\n"
            << r.err;
        EXPECT_EQ(r.out, "");
    }
}

TEST(CommandLine, ARunThatCannotStartSaysWhyAndExitsOne) {
    ScratchDir data;
    // The folder exists and the options are valid, so this gets past the command line checks and
    // fails with 1, not 2.
    Result noScene =
        mudlark({"--headless", "--frames", "1", "--content", MUD_FIXTURES_DIR "/driver", "--scene",
                 "Nowhere", "--data-dir", data.path()});
    EXPECT_EQ(noScene.exitCode, 1);
    EXPECT_NE(noScene.err.find("the start scene did not load: unknown scene 'Nowhere'"),
              std::string::npos)
        << noScene.err;

    // Neither form passes --headless, so both need a window: --drive alone does not remove that
    // need. The message must name the command that works without one.
    for (bool driven : {false, true}) {
        std::vector<std::string> args = {"--content", MUD_FIXTURES_DIR "/driver", "--data-dir",
                                         data.path()};
        if (driven) args.push_back("--drive");
        Result noWindow = mudlark(args, true);
        EXPECT_EQ(noWindow.exitCode, 1) << driven;
        EXPECT_NE(noWindow.err.find("mudlark --headless"), std::string::npos) << noWindow.err;
    }
    // This option answers through its exit code: 1 when there is no display.
    EXPECT_EQ(mudlark({"--window-available"}, true).exitCode, 1);
}

// Two games on one data directory would each save over the other's coins: the second is
// refused, and a game that was killed leaves nothing that blocks the next start.
TEST(CommandLine, ASecondGameOnTheSameDataDirectoryIsRefused) {
    ScratchDir data;
    const std::vector<std::string> args = {
        "--headless", "--drive",    "--content",         MUD_FIXTURES_DIR "/driver",
        "--scene",    "DriverMain", "--test-components", "--data-dir",
        data.path()};
    MudlarkProcess first({args});
    // Waiting for an answer proves that the first game is up and holds the directory. Without it
    // the second could start first and the test would depend on timing.
    ASSERT_NE(first.exchange(R"({"cmd":"frames","n":1})"), "");
    // The later runs use the same directory and scene but swap --drive for a one-frame limit. The
    // two options exclude each other, and the limit lets an accepted run end by itself.
    std::vector<std::string> again = args;
    again.insert(again.begin(), {"--frames", "1"});
    again.erase(std::find(again.begin(), again.end(), "--drive"));
    const Result second = mudlark(again);
    EXPECT_EQ(second.exitCode, 1);
    // The whole of stderr is compared, so the refusal must be the only thing printed and must name
    // the directory.
    EXPECT_EQ(second.err, "mudlark: another game is running on the data directory " + data.path() +
                              "; close it first\n");

    // SIGKILL cannot be caught, so the game gets no chance to release the directory itself.
    kill(first.pid(), SIGKILL);
    // Death by signal is reported the way a shell does it, 128 plus the signal number: 137 for
    // SIGKILL. Having the exit code also means that the first game is gone before the next start.
    EXPECT_EQ(first.finish().exitCode, 128 + SIGKILL);
    const Result afterKill = mudlark(again);
    EXPECT_EQ(afterKill.exitCode, 0) << afterKill.err;
}

// Content an author can write that would crash, exhaust memory or hang a careless loader:
// one error naming the file, the object and the field, from --check-scenes and from loading.
TEST(CommandLine, HostileContentIsOneErrorAndNeverACrash) {
    struct Case {
        const char* what;
        std::string scene;  // scenes/Hostile.json; empty: a plain scene
        std::string ads;    // ads.json; empty: none
        // Each of these must appear in the report, in any order: the file, then the object, field
        // or allowed range where the fault has one.
        std::vector<std::string> mentions;
        // Scene faults stop the start scene from loading. The ads.json cases set this to false:
        // --check-scenes still reports them, but the game runs without failing.
        bool loadFails = true;
    };
    // Wraps the given fields as the only component of an object named A, which is why the scene
    // cases look for 'A' in the message.
    const auto component = [](const std::string& fields) {
        return R"({"objects": [{"name": "A", "components": [{)" + fields + "}]}]}";
    };
    const std::string plain = R"({"objects": [{"name": "A"}]})";
    // The counts of 2000000000 still fit a signed 32-bit integer, so it is the range check that
    // must refuse them, not number parsing. A spacing of 1e-30 is positive, but added to an
    // ordinary floating-point position it changes nothing, so a loop stepping by it would not
    // advance. An ads text of " " makes a file holding one blank, because an empty string here
    // means no file at all.
    const Case cases[] = {
        {"a value nested 200,000 deep",
         component(R"("type": "Text", "text": )" + std::string(200000, '[') +
                   std::string(200000, ']')),
         "",
         {"scenes/Hostile.json", "nest deeper than 160"}},
        {"a terrain of two billion cells",
         component(R"("type": "TerrainGenerator", "cells": 2000000000)"),
         "",
         {"scenes/Hostile.json", "'A'", "TerrainGenerator.cells", "from 1 to 1024"}},
        {"two billion scattered props",
         component(R"("type": "PropScatter", "count": 2000000000)"),
         "",
         {"scenes/Hostile.json", "'A'", "PropScatter.count", "from 0 to 5000"}},
        {"a prop line that never moves on",
         component(R"("type": "PropLine", "spacing": 1e-30)"),
         "",
         {"scenes/Hostile.json", "'A'", "PropLine.spacing", "from 0.25"}},
        {"an animator controller outside the content folder",
         component(R"("type": "Animator", "controller": "../../../../dev/zero")"),
         "",
         {"scenes/Hostile.json", "'A'", "Animator.controller", "outside the content folder"}},
        {"an animator controller that is a device",
         component(R"("type": "Animator", "controller": "zero")"),
         "",
         {"scenes/Hostile.json", "'A'", "Animator.controller", "'zero' not found"}},
        {"a truncated ads.json",
         plain,
         R"({"placements": [)",
         {"ads.json", "not valid JSON"},
         false},
        {"an empty ads.json", plain, " ", {"ads.json", "not valid JSON"}, false},
        {"ads.json of the wrong types",
         plain,
         R"({"placements": {"kind": 3}})",
         {"ads.json", "placements: expected an array"},
         false},
        {"an ad filled every 0th time",
         plain,
         R"({"placements": [{"kind": "banner", "adUnit": "u", "fill": {"every": 0}}]})",
         {"ads.json", "placements[0].fill"},
         false},
        {"an ad that waits 1e20 seconds",
         plain,
         R"({"placements": [{"kind": "interstitial", "adUnit": "u", "closeDelaySeconds": 1e20}]})",
         {"ads.json", "placements[0].closeDelaySeconds", "from 0 to 86400"},
         false},
        {"an ad with a negative delay",
         plain,
         R"({"placements": [{"kind": "rewarded", "adUnit": "u", "readySeconds": -2}]})",
         {"ads.json", "placements[0].readySeconds"},
         false},
        {"an ad with a missing creative",
         plain,
         R"({"placements": [{"kind": "native", "adUnit": "u", "creatives": ["gone"]}]})",
         {"ads.json", "no creative named \"gone\""},
         false},
        {"ads.json a directory", plain, "/", {"ads.json", "cannot be read"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh folders for each case keep one case's ads.json or saved data from reaching the
        // next.
        ScratchDir content, data;
        const std::filesystem::path dir = content.path();
        std::filesystem::create_directories(dir / "scenes");
        std::ofstream(dir / "scenes" / "Hostile.json") << c.scene;
        // Reading /dev/zero never reaches an end. The link lies inside the content folder, so the
        // "zero" case passes as a path within it and must be refused for what it points to, while
        // the "../" case is refused for where it leads. The link is made for every case and does
        // no harm where nothing names it.
        std::filesystem::create_symlink("/dev/zero", dir / "zero");
        // "/" is a marker, not text to write: ads.json becomes a directory, so it exists but
        // cannot be read as a file.
        if (c.ads == "/") {
            std::filesystem::create_directory(dir / "ads.json");
        } else if (!c.ads.empty()) {
            std::ofstream(dir / "ads.json") << c.ads;
        }
        const Result check = mudlark({"--check-scenes", "--content", content.path()});
        EXPECT_EQ(check.exitCode, 1) << check.out << check.err;
        // One fault must give one line, even for the deeply nested value, so the mentions below
        // are all found in the same message.
        EXPECT_EQ(lineCount(check.out), 1) << check.out;
        for (const std::string& m : c.mentions) {
            EXPECT_NE(check.out.find(m), std::string::npos) << m << " in " << check.out;
        }
        // The same content is loaded by a real run, since passing the checker says nothing about
        // the loader. Two frames are enough to load the scene and end.
        const Result load = mudlark({"--headless", "--frames", "2", "--content", content.path(),
                                     "--scene", "Hostile", "--data-dir", data.path()});
        EXPECT_EQ(load.exitCode, c.loadFails ? 1 : 0) << load.err;
        // When the load is expected to succeed the list is empty, so for the ads.json cases only
        // the exit code is checked here.
        for (const std::string& m : c.loadFails ? c.mentions : std::vector<std::string>{}) {
            EXPECT_NE(load.err.find(m), std::string::npos) << m << " in " << load.err;
        }
    }
}

class Seeds : public DriverSession {
protected:
    // Left empty so that the only games in these tests are the ones rollWith() starts, each with
    // its own seed.
    void SetUp() override {}
    // Starts a game with the seed, rolls twice through the probe and returns the first value. The
    // first is the one to compare between runs, as it depends on the seed and not on how many
    // rolls came before.
    int rollWith(const std::string& seed) {
        start({"--seed", seed});
        frames(1);
        callProbe("roll");
        // Read before the second roll, which replaces the value in "rolled".
        int first = probe("rolled");
        callProbe("roll");
        EXPECT_NE(probe("rolled"), first);  // a stream, not one value
        // Ends this game so that the next call begins a new process, with its random stream at the
        // start again.
        game->finish();
        return first;
    }
};

// Both halves are needed: equal values for 42 alone would also come from a game that ignored
// --seed and always used the same one, and the different value for 43 rules that out.
TEST_F(Seeds, TheSameSeedRepeatsEveryRandomChoice) {
    const int a = rollWith("42");
    EXPECT_EQ(rollWith("42"), a);
    EXPECT_NE(rollWith("43"), a);
}

}  // namespace
}  // namespace mud::test
