#pragma once

#include <memory>
#include <string>

#include "engine/core/world.h"

namespace mud {

// The desktop window with its OpenGL 3.3 core context, and the platform events: keyboard,
// mouse, touch and gamepads into Input, the window size into Screen, closing into
// Application::quit. As a system it polls in beginFrame and presents in afterGUI.
class SdlWindow : public EngineSystem {
public:
    struct Options {
        std::string title = "Mudlark";
        int width = 1280;
        int height = 720;
        bool fullscreen = false;
        bool vsync = true;
    };
    SdlWindow();
    ~SdlWindow() override;
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // False (with a log line naming the reason) when no window or context can be made.
    bool open(const Options& options);
    bool isOpen() const;
    // Can this machine open a GL window at all (a display, or the offscreen driver)?
    static bool available();

    void beginFrame() override;
    void afterGUI() override;

    int drawableWidth() const;
    int drawableHeight() const;
    bool vsync() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace mud
