// `mudlark --drive` without --headless: the same protocol, every frame drawn in a window on the
// offscreen video driver, and `screenshot` writing the last frame drawn.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/screenshot.h"
#include "support/mudlark_process.h"

namespace mud::test {
namespace {

using nlohmann::json;

class WindowedDrive : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        game = std::make_unique<MudlarkProcess>(
            MudlarkProcess::Options{{"--drive", "--content", MUD_FIXTURES_DIR "/render_content",
                                     "--scene", "RenderBasics", "--data-dir", dir.path()}});
    }

    json ask(const json& command) {
        const std::string answer = game->exchange(command.dump());
        json parsed = json::parse(answer, nullptr, false);
        EXPECT_FALSE(parsed.is_discarded()) << "not JSON: " << answer << "\n" << game->err();
        return parsed.is_discarded() ? json{{"ok", false}, {"error", "(not JSON)"}} : parsed;
    }
    json ok(const json& command) {
        json a = ask(command);
        EXPECT_EQ(a.value("ok", false), true) << command.dump() << " -> " << a.dump();
        return a;
    }
    ScreenshotImage shot(const std::string& name) {
        const std::string file = dir.path() + "/" + name;
        ok({{"cmd", "screenshot"}, {"file", file}});
        ScreenshotImage img;
        std::string error;
        EXPECT_TRUE(img.load(file, error)) << error;
        return img;
    }
    void tintBox(Color c) {
        ok({{"cmd", "set"},
            {"path", "Box"},
            {"component", "MeshRenderer"},
            {"field", "tint"},
            {"value", {c.r, c.g, c.b, c.a}}});
    }

    ScratchDir dir;
    std::unique_ptr<MudlarkProcess> game;
};

// The camera at (0, 2, -8) looks along +z at the box: it sits just below the centre.
constexpr int kBoxX = 640, kBoxY = 430;

TEST_F(WindowedDrive, AScreenshotIsThePictureOfTheLastFrameTheDriverRan) {
    ASSERT_EQ(ask({{"cmd", "screenshot"}, {"file", dir.path() + "/early.png"}})["error"],
              "screenshot: no frame has been drawn yet");

    EXPECT_EQ(ok({{"cmd", "frames"}, {"n", 3}})["frame"], 3);
    ScreenshotImage first = shot("first.png");
    ASSERT_EQ(first.width, 1280);
    ASSERT_EQ(first.height, 720);
    const Color sky = first.at(640, 30), box = first.at(kBoxX, kBoxY), grass = first.at(60, 690);
    EXPECT_GT(sky.b, sky.r + 0.1f) << "sky blue over the horizon";
    EXPECT_GT(box.r, box.g + 0.2f) << "the red box";
    EXPECT_GT(grass.g, grass.b + 0.1f) << "grass below";

    // No frame runs between commands: a change shows only once the driver runs one.
    tintBox({0.1f, 0.1f, 0.1f, 1});
    Color still = shot("still.png").at(kBoxX, kBoxY);
    EXPECT_NEAR(still.r, box.r, 0.02f) << "still the frame drawn before the change";
    ok({{"cmd", "frames"}, {"n", 1}});
    Color dark = shot("dark.png").at(kBoxX, kBoxY);
    EXPECT_LT(dark.r, box.r * 0.5f) << "the frame drawn after it";

    ok({{"cmd", "quit"}});
    EXPECT_EQ(game->finish().exitCode, 0);
}

TEST_F(WindowedDrive, AnUnwritableFileIsRefusedAndTheSessionGoesOn) {
    ok({{"cmd", "frames"}, {"n", 1}});
    const std::string bad = dir.path() + "/missing/folder/shot.png";
    json a = ask({{"cmd", "screenshot"}, {"file", bad}});
    EXPECT_EQ(a["ok"], false);
    EXPECT_EQ(a["error"], "screenshot: cannot write " + bad);
    EXPECT_EQ(ok({{"cmd", "frames"}, {"n", 2}})["frame"], 3);
    EXPECT_EQ(shot("after.png").width, 1280);
}

// The shipped game, driven to level 1 (night, offroad) as the level selection leaves it: the
// picture must be a night that can be played, with the vehicle and the road it lights readable
// from the follow camera, under the countdown.
TEST(WindowedGame, LevelOneAtNightShowsTheVehicleAndTheRoadItsHeadlightsLight) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ScratchDir dir;
    MudlarkProcess game(
        MudlarkProcess::Options{{"--drive", "--dt", "0.05", "--data-dir", dir.path()}});
    auto ok = [&](const json& command) {
        json a = json::parse(game.exchange(command.dump()), nullptr, false);
        EXPECT_TRUE(!a.is_discarded() && a.value("ok", false)) << command.dump() << "\n"
                                                               << game.err();
        return a;
    };
    for (const auto& [field, value] : std::vector<std::pair<std::string, json>>{
             {"activeLevel", 1}, {"activeCharacter", 1}, {"ActiveCar1", true}}) {
        ok({{"cmd", "setState"}, {"field", field}, {"value", value}});
    }
    ok({{"cmd", "load"}, {"scene", "GamePlay"}});
    ok({{"cmd", "frames"}, {"n", 1}});
    ok({{"cmd", "click"}, {"path", "Briefing/Box/Ok"}});
    ok({{"cmd", "axis"}, {"name", "Vertical"}, {"value", 1}});
    ok({{"cmd", "frames"}, {"n", 40}});
    const std::string file = dir.path() + "/level1.png";
    ok({{"cmd", "screenshot"}, {"file", file}});
    ok({{"cmd", "quit"}});
    EXPECT_EQ(game.finish().exitCode, 0);

    ScreenshotImage img;
    std::string error;
    ASSERT_TRUE(img.load(file, error)) << error;
    ASSERT_EQ(img.width, 1280);
    ASSERT_EQ(img.height, 720);
    // Mean brightness of a rectangle.
    auto light = [&](int x0, int y0, int w, int h) {
        float sum = 0;
        for (int y = y0; y < y0 + h; ++y) {
            for (int x = x0; x < x0 + w; ++x) {
                Color c = img.at(x, y);
                sum += 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
            }
        }
        return sum / float(w * h);
    };
    const Color sky = img.at(400, 150);
    EXPECT_LT(light(300, 120, 200, 60), 0.15f) << "a night sky";
    EXPECT_GT(sky.b, sky.r) << "dark blue";
    // The follow camera frames the vehicle in the lower middle, the road ahead above it.
    EXPECT_GT(light(540, 440, 120, 60), 0.2f) << "the vehicle's body is readable";
    EXPECT_GT(light(600, 310, 80, 30), 0.25f) << "the headlights light the road ahead";
    int digits = 0;  // the countdown's yellow figures, top centre
    for (int y = 20; y < 80; ++y) {
        for (int x = 560; x < 720; ++x) {
            Color c = img.at(x, y);
            digits += c.r > 0.8f && c.g > 0.6f && c.b < 0.45f;
        }
    }
    EXPECT_GT(digits, 200) << "the countdown is drawn";
}

}  // namespace
}  // namespace mud::test
