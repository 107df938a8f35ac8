#pragma once

#include <functional>
#include <string>

#include "engine/render/screenshot.h"

namespace mud {

struct WindowedOptions {
    std::string startScene = "MainMenu";
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    int frames = 0;              // stop after this many frames; 0 runs until quit
    std::string screenshotPath;  // the last frame is written here when set (needs frames > 0)
    bool vsync = true;           // off: paced to about 60 Hz by sleeping
    float fixedFrameTime = 0;    // seconds of real time per frame; 0 measures the clock
    std::string title = "Mudlark";
};

// Opens the window, loads the start scene and runs the frame loop until the application quits
// or the frame limit is reached, then calls `quit` (onApplicationQuit, saving the store).
// Register the component types and open the store first. Returns the process exit code: 0, or
// 1 when no window could be opened, the start scene failed to load, or the screenshot could
// not be written. In the browser the page's animation callback runs the frames: this returns
// once the first is scheduled, and `quit` comes from inside the loop when the game quits.
int runWindowed(const WindowedOptions& options, const std::function<void()>& quit);

// True when a window can be opened here (a display, or SDL_VIDEODRIVER=offscreen).
bool windowAvailable();

}  // namespace mud
