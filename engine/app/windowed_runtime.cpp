#include "engine/app/windowed_runtime.h"

#include <unistd.h>

#include <cstdlib>

#include "engine/core/world.h"
#include "engine/platform/sdl_window.h"
#include "engine/render/render_system.h"

namespace mud {
namespace {

class WindowedFrame : public EngineSystem {
public:
    WindowedFrame(SdlWindow& window, RenderSystem& renderer)
        : window_(window), renderer_(renderer) {}
    void beginFrame() override { renderer_.beginFrame(); }
    void render() override { renderer_.render(); }
    void afterGUI() override {
        renderer_.afterGUI();
        if (!firstShown_ || !hold) {
            present();
            if (!firstShown_) tellFirstFrame();
            firstShown_ = true;
        } else {
            // Shown once the next frame's update and culling are done: the rasteriser's
            // threads draw this one meanwhile.
            renderer_.flush();
            renderer_.holdPresent([this] { present(); });
        }
        window_.pollEvents();
    }
    void sceneUnloading(Scene& s) override { renderer_.sceneUnloading(s); }
    bool hold = true;

private:
    void present() {
        if (window_.vsync()) renderer_.workDone();
        window_.swap();
        renderer_.framePresented();
        window_.pace();
    }
    // A launcher timing the start-up (the start-up benchmark) names a descriptor in
    // MUD_FIRST_FRAME_FD and gets one byte once the first frame is whole on screen.
    void tellFirstFrame() {
        const char* fd = std::getenv("MUD_FIRST_FRAME_FD");
        if (!fd || !*fd) return;
        char* end = nullptr;
        const long n = std::strtol(fd, &end, 10);
        if (*end != '\0' || n < 0 || n > 1 << 20) return;
        renderer_.finish();
        const char byte = 1;
        if (write(int(n), &byte, 1) != 1) return;
        close(int(n));
    }

    SdlWindow& window_;
    RenderSystem& renderer_;
    bool firstShown_ = false;
};

}  // namespace

// Members go in reverse: the frame leaves the World first, the GL context goes last.
struct WindowedRuntime::Impl {
    SdlWindow window;
    RenderSystem renderer;
    WindowedFrame frame{window, renderer};
    bool attached = false;
};

WindowedRuntime::WindowedRuntime() : impl_(std::make_unique<Impl>()) {}

WindowedRuntime::~WindowedRuntime() {
    if (impl_->attached) World::get().removeSystem(&impl_->frame);
}

bool WindowedRuntime::open(const Options& options) {
    if (impl_->attached) return true;
    if (!impl_->window.open(options) || !impl_->renderer.init()) return false;
    impl_->frame.hold = options.holdFrames;
    World::get().addSystem(&impl_->frame);
    impl_->attached = true;
    return true;
}

RenderSystem& WindowedRuntime::renderer() {
    return impl_->renderer;
}

void WindowedRuntime::pollEvents() {
    impl_->window.pollEvents();
}

}  // namespace mud
