/*
 * Plays the game in a desktop window: opens the window and the audio device, loads the start
 * scene, then runs one world frame after another until a quit is requested or the frame limit is
 * reached. The caller's quit callback runs after all of that, even when the run failed early. The
 * exit code is 1 when the window, the scene or a screenshot failed, otherwise 0.
 */
#include "engine/app/windowed.h"

#include <SDL.h>

#include "engine/app/windowed_runtime.h"
#include "engine/audio/audio_engine.h"
#include "engine/core/input.h"
#include "engine/core/scene_manager.h"
#include "engine/core/world.h"
#include "engine/platform/sdl_window.h"
#include "engine/render/render_system.h"

namespace mud {

bool windowAvailable() {
    return SdlWindow::available();
}

namespace {

int runFrames(const WindowedOptions& options) {
    WindowedRuntime runtime;
    WindowedRuntime::Options wo;
    wo.title = options.title;
    wo.width = options.width;
    wo.height = options.height;
    wo.fullscreen = options.fullscreen;
    wo.vsync = options.vsync;
    if (!runtime.open(wo)) return 1;
    // Without a device the sources are tracked silently; the game plays on either way.
    AudioEngine::get().openDevice();

    int code = 0;
    if (!SceneManager::loadNow(options.startScene).empty()) {
        code = 1;
    } else {
        runtime.pollEvents();
        World& world = World::get();
        const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
        Uint64 last = SDL_GetPerformanceCounter();
        // A quit requested during a frame takes effect here, once that frame has finished.
        for (int n = 0; !Application::quitRequested(); ++n) {
            if (options.frames > 0 && n >= options.frames) break;
            Uint64 now = SDL_GetPerformanceCounter();
            float dt = options.fixedFrameTime > 0
                           ? options.fixedFrameTime
                           : static_cast<float>(static_cast<double>(now - last) / freq);
            last = now;
            // The first frame has no previous one to measure from.
            if (n == 0 && options.fixedFrameTime <= 0) dt = 1.0f / 60.0f;
            // With frames = 3, n runs 0, 1, 2 and the screenshot is asked for at n = 2, before
            // that frame runs. Without a limit there is no last frame, so no screenshot is taken.
            const bool final = options.frames > 0 && n == options.frames - 1;
            if (final && !options.screenshotPath.empty()) captureScreenshot(options.screenshotPath);
            world.frame(dt);
        }
        if (runtime.renderer().failedScreenshots() > 0) code = 1;
    }
    AudioEngine::get().closeDevice();
    return code;
}

}  // namespace

int runWindowed(const WindowedOptions& options, const std::function<void()>& quit) {
    const int code = runFrames(options);  // the window is gone before the quit, as on close
    quit();
    return code;
}

}  // namespace mud
