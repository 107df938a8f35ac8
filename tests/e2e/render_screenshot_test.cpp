#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/render/screenshot.h"
#include "support/mudlark_process.h"

namespace mud::test {
namespace {

// The real binary, windowed on the offscreen video driver, drawing a fixture scene.
MudlarkProcess::Result screenshot(const std::string& file, const ScratchDir& data) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    return MudlarkProcess::run(
        {{"--content", MUD_FIXTURES_DIR "/render_content", "--scene", "RenderBasics", "--frames",
          "5", "--screenshot", file, "--data-dir", data.path()}});
}

TEST(RenderScreenshot, TheProgramWritesAPictureOfTheSceneWithSkyBoxAndButton) {
    ScratchDir dir;
    const std::string file = dir.path() + "/shot.png";
    auto run = screenshot(file, dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ScreenshotImage img;
    std::string error;
    ASSERT_TRUE(img.load(file, error)) << error;
    ASSERT_EQ(img.width, 1280);
    ASSERT_EQ(img.height, 720);

    Color sky = img.at(640, 30);
    EXPECT_GT(sky.b, sky.r + 0.1f) << "sky blue over the horizon";
    // The camera at (0, 2, -8) looks along +z: the box at (0, 1, 0) sits just below the centre.
    Color box = img.at(640, 430);
    EXPECT_GT(box.r, box.g + 0.2f) << "the red box";
    Color grass = img.at(60, 690);
    EXPECT_GT(grass.g, grass.b + 0.1f);
    // The "PLAY" button: 260 x 90 at 40 px from the bottom-right corner, label in yellow.
    int label = 0, panel = 0;
    for (int y = 590; y < 680; ++y) {
        for (int x = 980; x < 1240; ++x) {
            Color c = img.at(x, y);
            label += c.r > 0.85f && c.g > 0.7f && c.b < 0.3f;
            panel += c.b > c.r + 0.25f;
        }
    }
    EXPECT_GT(label, 300) << "the label's text is drawn inside the button";
    EXPECT_GT(panel, 260 * 90 / 2) << "on the button's blue";
}

TEST(RenderScreenshot, AnUnwritableScreenshotPathFailsTheRunWithOneClearLine) {
    ScratchDir dir;
    auto run = screenshot(dir.path() + "/missing/folder/shot.png", dir);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("screenshot: cannot write " + dir.path() + "/missing/folder/shot.png"),
              std::string::npos)
        << run.err;
}

}  // namespace
}  // namespace mud::test
