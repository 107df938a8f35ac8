#pragma once

#include <memory>
#include <string>

#include "engine/core/world.h"

namespace mud {

// Figures of the last drawn frame.
struct RenderStats {
    int drawCalls = 0;
    int triangles = 0;
    int objectsDrawn = 0;
    int objectsCulled = 0;
};

// Draws the world into the current GL context: the sky, the 3D scene from the main camera,
// particles and lines, then the UI widgets and 2D overlays. Needs a window (the windowed
// driver creates both); the frame is presented by whoever owns the window after afterGUI.
class RenderSystem : public EngineSystem {
public:
    RenderSystem();
    ~RenderSystem() override;
    RenderSystem(const RenderSystem&) = delete;
    RenderSystem& operator=(const RenderSystem&) = delete;

    // False (with a log line) when the GL context is unusable.
    bool init();
    static RenderSystem* current();

    void beginFrame() override;
    void render() override;
    void afterGUI() override;
    void sceneUnloading(Scene&) override;

    const RenderStats& stats() const;
    // Writes the framebuffer's pixels now (see captureScreenshot); false when unreadable.
    bool writeScreenshot(const std::string& path);
    // True between render() and afterGUI(): a capture then waits for the finished frame.
    bool frameInProgress() const;
    void queueScreenshot(const std::string& path);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace mud
