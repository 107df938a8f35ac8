/*
 * Runs the game in an SDL window. runWindowed opens the window and the renderer, hooks both into
 * the World's frames through a WindowedFrame, loads the start scene, then calls World::frame once
 * per turn until the application asks to quit or the frame limit is reached. A failed start, scene
 * load or screenshot turns the exit code into 1.
 */
#include "engine/app/windowed.h"

#include <SDL.h>

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/core/world.h"
#include "engine/platform/sdl_window.h"
#include "engine/render/render_system.h"

namespace mud {
namespace {

// The window's part of each frame: drawing in render, presenting in afterGUI, then the
// platform events, so that the next frame's Input sees them without a frame's delay.
class WindowedFrame : public EngineSystem {
public:
    WindowedFrame(SdlWindow& window, RenderSystem& renderer)
        : window_(window), renderer_(renderer) {}
    void beginFrame() override { renderer_.beginFrame(); }
    void render() override { renderer_.render(); }
    void afterGUI() override {
        renderer_.afterGUI();
        window_.present();
        window_.pollEvents();
    }
    void sceneUnloading(Scene& s) override { renderer_.sceneUnloading(s); }

private:
    SdlWindow& window_;
    RenderSystem& renderer_;
};

}  // namespace

bool windowAvailable() {
    return SdlWindow::available();
}

int runWindowed(const WindowedOptions& options) {
    SdlWindow window;
    SdlWindow::Options wo;
    wo.title = options.title;
    wo.width = options.width;
    wo.height = options.height;
    wo.fullscreen = options.fullscreen;
    wo.vsync = options.vsync;
    if (!window.open(wo)) return 1;
    RenderSystem renderer;
    if (!renderer.init()) return 1;
    WindowedFrame frame(window, renderer);
    World& world = World::get();
    world.addSystem(&frame);

    int code = 0;
    if (!SceneManager::loadNow(options.startScene).empty()) {
        code = 1;
    } else {
        window.pollEvents();
        const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
        // Started after the scene load, so that the load time is not counted as frame time.
        Uint64 last = SDL_GetPerformanceCounter();
        for (int n = 0; !Application::quitRequested(); ++n) {
            if (options.frames > 0 && n >= options.frames) break;
            Uint64 now = SDL_GetPerformanceCounter();
            float dt = options.fixedFrameTime > 0
                           ? options.fixedFrameTime
                           : static_cast<float>(static_cast<double>(now - last) / freq);
            last = now;
            // The first frame has no previous one to measure from.
            if (n == 0 && options.fixedFrameTime <= 0) dt = 1.0f / 60.0f;
            // With a limit of 3, n runs 0, 1, 2 and this is true at n = 2. Without a limit no
            // frame counts as the last, so screenshotPath has no effect.
            const bool last = options.frames > 0 && n == options.frames - 1;
            if (last && !options.screenshotPath.empty()) captureScreenshot(options.screenshotPath);
            world.frame(dt);
        }
        if (renderer.failedScreenshots() > 0) code = 1;
    }
    // The World was given the address of a local, so it must let go before this function returns.
    // A failed scene load comes through here too.
    world.removeSystem(&frame);
    return code;
}

}  // namespace mud
