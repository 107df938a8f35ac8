#pragma once

#include <string>

#include "engine/render/render_system.h"
#include "engine/render/screenshot.h"

namespace mud::test {

// The offscreen window and renderer the render tests draw with (SDL_VIDEODRIVER=offscreen
// unless set). Opened once per process; attached to the World between attach() and detach().
class RenderWindow {
public:
    static RenderWindow& get();
    bool ok() const { return ok_; }
    RenderSystem& renderer() { return *renderer_; }

    // Points the scene manager at tests/fixtures/render_content, resets the engine, attaches.
    void attach();
    void detach();
    // Loads a fixture scene now; "" or the error.
    std::string load(const std::string& scene);
    void frames(int n);
    // Draws one more frame, captures it and reads it back.
    ScreenshotImage shot(const std::string& name = "shot");

private:
    RenderWindow();
    bool ok_ = false;
    RenderSystem* renderer_ = nullptr;
};

// A colour channel test with a tolerance, for pixel checks.
bool near(Color a, Color b, float tolerance);

}  // namespace mud::test
