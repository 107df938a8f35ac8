#pragma once

#include <memory>
#include <string>

namespace mud {

// The desktop window with its OpenGL 3.3 core context, and the platform events: keyboard,
// mouse, touch and gamepads into Input, the window size into Screen, closing into
// Application::quit. Screen::setFullScreen and setResolution act on it while it is open.
class SdlWindow {
public:
    struct Options {
        std::string title = "Mudlark";
        int width = 1280;
        int height = 720;
        bool fullscreen = false;
        bool vsync = true;
        bool pace = true;  // without vsync, hold frames to Application::targetFrameRate or 60 Hz
    };
    SdlWindow();
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // False (with a log line naming the reason) when no window or context can be made.
    bool open(const Options& options);
    bool isOpen() const;
    // Can this machine open a GL window at all (a display, or the offscreen driver)?
    static bool available();

    // Feeds every pending platform event into Input, Screen and Application.
    void pollEvents();
    // Shows the drawn frame; without vsync, waits out the rest of the frame when pacing.
    void present();

    int drawableWidth() const;
    int drawableHeight() const;
    bool vsync() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace mud
