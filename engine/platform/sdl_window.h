#pragma once

#include <memory>
#include <string>

#include "engine/core/input.h"

namespace mud {

// A device event in our own terms. SdlWindow::push puts it through SDL's event queue, so the
// next pollEvents handles it exactly as it would the real device's (tests, scripted runs).
struct PlatformEvent {
    enum class Kind {
        KeyDown,
        KeyUp,
        MouseDown,
        MouseUp,
        MouseMove,
        Wheel,
        FingerDown,
        FingerUp,
        FingerMove,
        PadAxis,
        PadButtonDown,
        PadButtonUp,
        Quit,
        Resized
    };
    enum PadAxis { LeftX, LeftY, LeftTrigger = 4, RightTrigger = 5 };
    enum PadButton { A, B, X, Y, Back, Start = 6, DpadUp = 11, DpadDown, DpadLeft, DpadRight };
    Kind kind = Kind::Quit;
    Key key = Key::None;
    float x = 0, y = 0;    // mouse: window pixels; fingers: 0..1 of the window; wheel: y clicks
    float dx = 0, dy = 0;  // mouse motion, window pixels (y down)
    int id = 0;            // finger id, PadAxis or PadButton
    float value = 0;       // pad axis, -1..1
};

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
    // Queues an event for the next pollEvents.
    static void push(const PlatformEvent& e);
    // Shows the drawn frame; without vsync, waits out the rest of the frame when pacing.
    void present();  // swap, then pace
    void swap();
    // Without vsync, waits out the rest of the target frame time since the last pace.
    void pace();

    int drawableWidth() const;
    int drawableHeight() const;
    bool vsync() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace mud
