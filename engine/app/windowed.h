#pragma once

#include <string>

#include "engine/render/screenshot.h"

namespace mud {

struct WindowedOptions {
    std::string startScene = "MainMenu";
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    int frames = 0;              // stop after this many frames; 0 runs until quit
    std::string screenshotPath;  // written after the last frame when set (needs frames > 0)
    bool vsync = true;           // off: paced to about 60 Hz by sleeping
    std::string title = "Mudlark";
};

// Opens the window and runs the frame loop until the application quits or the frame limit is
// reached. Register the component types first. Returns the process exit code: 0, or 1 when no
// window could be opened, the start scene failed to load, or the screenshot failed.
int runWindowed(const WindowedOptions& options);

// True when a window can be opened here (a display, or SDL_VIDEODRIVER=offscreen).
bool windowAvailable();

}  // namespace mud
