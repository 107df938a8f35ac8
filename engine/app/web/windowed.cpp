#include "engine/app/windowed.h"

#include <emscripten.h>

#include <memory>

#include "engine/app/windowed_runtime.h"
#include "engine/audio/audio_engine.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/core/world.h"
#include "engine/render/render_scale.h"
#include "engine/render/render_system.h"

namespace mud {

namespace {

// Everything the page's frames need. It lives as long as the page: main() returns right after
// the first frame is scheduled, and the browser calls frame() from then on.
struct Page {
    WindowedRuntime runtime;
    std::function<void()> quit;
    int frameLimit = 0;
    int framesRun = 0;
    double lastMs = 0;
    // The animation frames' own timestamps (the display's), and the last interval between them:
    // it stretches past the display's period when the GPU cannot keep up, which the CPU's time
    // inside the callback never shows.
    double lastShownMs = 0;
    float shownIntervalMs = 0;
    bool inCallback = false;  // frames the driver runs between callbacks have no interval
};
Page* gPage = nullptr;

void end() {
    emscripten_cancel_main_loop();
    gPage->quit();
    AudioEngine::get().closeDevice();
    // A page cannot close itself; it says that the game has ended instead.
    EM_ASM({
        if (Module.onGameQuit) Module.onGameQuit();
    });
}

// One animation frame: the real time since the last, as the desktop measures it.
void frame() {
    const double now = emscripten_get_now();
    float dt =
        gPage->framesRun == 0 ? 1.0f / 60.0f : static_cast<float>((now - gPage->lastMs) / 1000.0);
    gPage->lastMs = now;
    const double shown = EM_ASM_DOUBLE({
        const t = document.timeline ? document.timeline.currentTime : null;
        return t == null ? performance.now() : t;
    });
    gPage->shownIntervalMs =
        gPage->framesRun == 0 ? 0.0f : static_cast<float>(shown - gPage->lastShownMs);
    gPage->lastShownMs = shown;
    gPage->inCallback = true;
    World::get().frame(dt);
    gPage->inCallback = false;
    if (++gPage->framesRun == 1) {
        EM_ASM({
            if (Module.onFirstFrame) Module.onFirstFrame();
        });
    }
    const bool limitReached = gPage->frameLimit > 0 && gPage->framesRun >= gPage->frameLimit;
    if (Application::quitRequested() || limitReached) end();
}

}  // namespace

bool windowAvailable() {
    return true;  // the page's canvas
}

int runWindowed(const WindowedOptions& options, const std::function<void()>& quit) {
    if (gPage) return 1;
    gPage = new Page;
    gPage->quit = quit;
    gPage->frameLimit = options.frames;
    WindowedRuntime::Options wo;
    wo.title = options.title;
    wo.width = options.width;
    wo.height = options.height;
    wo.fullscreen = options.fullscreen;
    wo.holdFrames = false;
    if (!gPage->runtime.open(wo)) return 1;
    gPage->runtime.renderer().setFrameCost([](float workMs) -> std::optional<float> {
        if (!gPage->inCallback) return std::nullopt;
        return pageFrameCost(gPage->shownIntervalMs, workMs);
    });
    // The browser lets sound start only after a touch or a key; SDL resumes it then.
    AudioEngine::get().openDevice();
    if (!SceneManager::loadNow(options.startScene).empty()) return 1;
    gPage->runtime.pollEvents();
    emscripten_set_main_loop(frame, 0, false);
    return 0;
}

RenderSystem* pageRenderer() {
    return gPage ? &gPage->runtime.renderer() : nullptr;
}

}  // namespace mud
