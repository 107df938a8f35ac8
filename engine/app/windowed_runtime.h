#pragma once

#include <memory>

#include "engine/platform/sdl_window.h"

namespace mud {

class RenderSystem;

// The desktop window with its renderer, taking part in every World frame while it lives:
// drawing in render, presenting after the GUI pass, then reading the platform events, so that
// the next frame's Input sees them without a frame's delay.
class WindowedRuntime {
public:
    using Options = SdlWindow::Options;
    WindowedRuntime();
    ~WindowedRuntime();
    WindowedRuntime(const WindowedRuntime&) = delete;
    WindowedRuntime& operator=(const WindowedRuntime&) = delete;

    // False, with a log line naming the reason, when no window or GL context can be made.
    bool open(const Options& options);
    RenderSystem& renderer();
    void pollEvents();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace mud
