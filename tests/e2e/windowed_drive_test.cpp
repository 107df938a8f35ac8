// `mudlark --drive` without --headless: the same protocol, every frame drawn in a window on the
// offscreen video driver, and `screenshot` writing the last frame drawn.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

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

}  // namespace
}  // namespace mud::test
