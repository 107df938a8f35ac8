#pragma once

#include <memory>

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
    bool init(int width, int height);
    static RenderSystem* current();

    void beginFrame() override;
    void render() override;
    void afterGUI() override;
    void sceneUnloading(Scene&) override;

    const RenderStats& stats() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

void registerRenderTypes();

}  // namespace mud
