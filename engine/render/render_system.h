#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/world.h"

namespace mud {

// Figures of the last drawn frame.
struct RenderStats {
    int drawCalls = 0;
    int triangles = 0;
    int objectsDrawn = 0;
    int objectsCulled = 0;
    // Mesh programs drawn in a pass for the first time: each a compile on the software
    // rasteriser, unless Mesa's shader cache has it.
    int newVariants = 0;
    float renderScale = 1;  // of the window's width and height the 3D scene was drawn at
    float workMs = 0;       // what the automatic scale read as the frame's work (0: not read)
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
    // The owner of the window calls this once the frame is swapped (before any pacing wait):
    // the time since beginFrame feeds the automatic render scale.
    void framePresented();
    // Where the swap waits for the display, the owner calls this just before it: the frame's
    // work ends here (once the GPU is done), so that the wait is not read as work, which would
    // hold every frame at the refresh period and drive the scale to its floor.
    void workDone();
    // Where the platform sees more of a frame's cost than its work (the browser, where the
    // GPU's part shows only in the interval between animation frames), it turns the work into
    // what the automatic scale is fed; nullopt leaves the frame out. Unset: the work itself.
    using FrameCost = std::function<std::optional<float>(float workMs)>;
    void setFrameCost(FrameCost cost);

    const RenderStats& stats() const;
    // Captures wait for the end of the frame being drawn, or of the next one.
    void queueScreenshot(const std::string& path);
    bool frameInProgress() const;
    int failedScreenshots() const;  // writes that failed so far
    // Copies the next frame drawn aside before it is presented, so that it can still be
    // written after the swap (the automation driver's screenshot between frames).
    void keepNextFrame();
    // Writes the last kept frame as a PNG: "" on success, else why not.
    [[nodiscard]] std::string writeKeptFrame(const std::string& path);
    // Waits until the GPU has drawn everything sent so far (benchmarks time whole frames).
    void finish();
    // Starts the GPU on everything sent so far, without waiting for it.
    void flush();
    // Holds a drawn frame back: `present` (the swap) runs when the next frame first needs the
    // window's framebuffer, after its work on the processor (the game's update, what is
    // visible). A software rasteriser draws the held frame meanwhile on its own threads, so
    // the two overlap. The time from one held present to the next is the frame's cost.
    void holdPresent(std::function<void()> present);
    // Runs a held present now (before a load, a pause, the end); nothing when none is held.
    void presentHeld();

private:
    bool writeScreenshot(const std::string& path);
    void keepFrame();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace mud
