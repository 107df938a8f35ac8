/*
 * Gives the render tests one hidden window and renderer for the whole process. The first get()
 * opens them; each test then attaches them to a freshly reset engine, loads a scene, steps frames
 * or takes a picture, and detaches. The renderer is reached through the world's frame hooks, so it
 * only draws while attached.
 */
#include "render_window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/core/world.h"
#include "engine/platform/sdl_window.h"
#include "engine/render/material_library.h"
#include "engine/render/render_settings.h"
#include "support/process_state.h"

namespace mud::test {
namespace {

class Frame : public EngineSystem {
public:
    SdlWindow window;
    RenderSystem renderer;
    void beginFrame() override { renderer.beginFrame(); }
    void render() override { renderer.render(); }
    void afterGUI() override {
        // The renderer finishes its frame before the swap, and events are read only after it.
        renderer.afterGUI();
        window.present();
        window.pollEvents();
    }
    void sceneUnloading(Scene& s) override { renderer.sceneUnloading(s); }
};

Frame* gFrame = nullptr;

}  // namespace

RenderWindow& RenderWindow::get() {
    static RenderWindow w;
    return w;
}

RenderWindow::RenderWindow() {
    // The last argument of 0 keeps a driver already set in the environment. This must come before
    // the window opens.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    gFrame = new Frame();  // lives for the process: the GL context must outlast every test
    SdlWindow::Options o;
    o.vsync = false;
    o.pace = false;
    // The renderer is not initialised if the window fails to open; tests ask ok() and skip.
    ok_ = gFrame->window.open(o) && gFrame->renderer.init();
    renderer_ = &gFrame->renderer;
}

void RenderWindow::attach() {
    resetEngine();
    SceneManager::setContentDir(MUD_FIXTURES_DIR "/render_content");
    MaterialLibrary::get().reset();
    RenderSettings::reset();
    Screen::setSize(gFrame->window.drawableWidth(), gFrame->window.drawableHeight());
    World::get().addSystem(gFrame);
}

void RenderWindow::detach() {
    // The world is reset while the frame system is still registered, and only then is the system
    // taken out.
    World::get().reset();
    World::get().removeSystem(gFrame);
}

std::string RenderWindow::load(const std::string& scene) {
    return SceneManager::loadNow(scene);
}

void RenderWindow::frames(int n) {
    for (int i = 0; i < n; ++i) World::get().frame(1.0f / 60.0f);
}

ScreenshotImage RenderWindow::shot(const std::string& name) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string file = std::string(info ? info->name() : "render") + "_" + name + ".png";
    std::string path = (std::filesystem::temp_directory_path() / file).string();
    ScreenshotImage img;
    std::string error;
    // A picture left by an earlier run would otherwise load and hide a failed capture.
    std::filesystem::remove(path);
    EXPECT_TRUE(captureScreenshot(path));
    // The capture is only requested above; this frame draws the picture that is then read back.
    frames(1);
    EXPECT_TRUE(img.load(path, error)) << error;
    return img;
}

// Alpha is not compared.
bool near(Color a, Color b, float t) {
    return std::fabs(a.r - b.r) <= t && std::fabs(a.g - b.g) <= t && std::fabs(a.b - b.b) <= t;
}

}  // namespace mud::test
