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
    struct Options : SdlWindow::Options {
        // Shows each frame once the next one's update and culling are done, so that a software
        // rasteriser draws it meanwhile. Off in the browser: the page shows the canvas as its
        // animation callback returns, and a held frame's time would run on across the idle
        // gap to the next callback.
        bool holdFrames = true;
    };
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
