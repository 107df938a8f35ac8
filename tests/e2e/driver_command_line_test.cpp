#include <algorithm>
#include <string>
#include <vector>

#include "e2e/driver_session.h"

namespace mud::test {
namespace {

using Result = MudlarkProcess::Result;

Result mudlark(std::vector<std::string> args, bool noDisplay = false) {
    return MudlarkProcess::run({std::move(args), noDisplay});
}

long lineCount(const std::string& text) {
    return std::count(text.begin(), text.end(), '\n');
}

TEST(CommandLine, AWrongCommandLineIsOneErrorLineAndExitCodeTwo) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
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
        {{"--headless", "--vehicle", "2"}, "--vehicle needs --autoplay"},
        {{"--headless", "--autoplay", "--vehicle", "5"}, "--vehicle: expected a vehicle number"},
        {{"--headless", "--autoplay", "--vehicle", "0"}, "--vehicle: expected a vehicle number"},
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
        for (auto& a : c.args) shown += a + " ";
        Result r = mudlark(c.args);
        EXPECT_EQ(r.exitCode, 2) << shown << "\n" << r.err;
        EXPECT_EQ(r.out, "") << shown;
        EXPECT_EQ(lineCount(r.err), 1) << shown << "\n" << r.err;
        EXPECT_EQ(r.err.rfind("mudlark: ", 0), 0u) << shown << "\n" << r.err;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << shown << "\n" << r.err;
    }
}

TEST(CommandLine, HelpListsEveryOption) {
    Result r = mudlark({"--frames", "3", "--help"});
    EXPECT_EQ(r.exitCode, 0);
    for (const char* flag :
         {"--headless", "--dt", "--frames", "--seconds", "--scene", "--seed", "--data-dir",
          "--content", "--screenshot", "--drive", "--autoplay", "--levels", "--vehicle",
          "--check-scenes", "--window-available", "--test-components", "--help"}) {
        EXPECT_NE(r.out.find(std::string(" ") + flag + " "), std::string::npos) << flag;
    }
}

TEST(CommandLine, CheckScenesPrintsOneLinePerFault) {
    Result broken = mudlark({"--check-scenes", "--content", MUD_FIXTURES_DIR "/driver/broken"});
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_EQ(broken.out,
              "scenes/BadReference.json: object 'A', Button.onClick: missing reference #ghost\n"
              "scenes/UnknownType.json: object 'B': unknown component type 'Spaceship'\n");

    Result good =
        mudlark({"--check-scenes", "--content", MUD_FIXTURES_DIR "/driver", "--test-components"});
    EXPECT_EQ(good.exitCode, 0) << good.out;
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
        args.insert(args.end(), c.limit.begin(), c.limit.end());
        Result r = mudlark(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.err.find("main: quit at frame " + std::to_string(c.frames) + "\n"),
                  std::string::npos)
            << c.limit[1] << "\n"
            << r.err;
        EXPECT_EQ(r.out, "");
    }
}

TEST(CommandLine, ARunThatCannotStartSaysWhyAndExitsOne) {
    ScratchDir data;
    Result noScene =
        mudlark({"--headless", "--frames", "1", "--content", MUD_FIXTURES_DIR "/driver", "--scene",
                 "Nowhere", "--data-dir", data.path()});
    EXPECT_EQ(noScene.exitCode, 1);
    EXPECT_NE(noScene.err.find("the start scene did not load: unknown scene 'Nowhere'"),
              std::string::npos)
        << noScene.err;

    for (bool driven : {false, true}) {
        std::vector<std::string> args = {"--content", MUD_FIXTURES_DIR "/driver", "--data-dir",
                                         data.path()};
        if (driven) args.push_back("--drive");
        Result noWindow = mudlark(args, true);
        EXPECT_EQ(noWindow.exitCode, 1) << driven;
        EXPECT_NE(noWindow.err.find("mudlark --headless"), std::string::npos) << noWindow.err;
    }
    EXPECT_EQ(mudlark({"--window-available"}, true).exitCode, 1);
}

class Seeds : public DriverSession {
protected:
    void SetUp() override {}
    int rollWith(const std::string& seed) {
        start({"--seed", seed});
        frames(1);
        callProbe("roll");
        int first = probe("rolled");
        callProbe("roll");
        EXPECT_NE(probe("rolled"), first);  // a stream, not one value
        game->finish();
        return first;
    }
};

TEST_F(Seeds, TheSameSeedRepeatsEveryRandomChoice) {
    const int a = rollWith("42");
    EXPECT_EQ(rollWith("42"), a);
    EXPECT_NE(rollWith("43"), a);
}

}  // namespace
}  // namespace mud::test
