/*
 * Draws a frame in three calls: beginFrame takes the window's size and starts the clock, render
 * draws the 3D scene and the widgets, and afterGUI adds the fade and the 2D batch, then serves
 * screenshots and kept copies. Below full scale the scene goes into a framebuffer of its own and
 * is stretched onto the window. framePresented turns the time measured into a cost for the
 * automatic scale, which sets the size of later frames. When a present is held, the swap of one
 * frame falls inside the render of the next, and the clock restarts there.
 */
#include "engine/render/render_system.h"

#include <stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/render/draw2d.h"
#include "engine/render/gl_api.h"
#include "engine/render/overlay.h"
#include "engine/render/render_scale.h"
#include "engine/render/render_settings.h"
#include "engine/render/scene_renderer.h"
#include "engine/render/screenshot.h"
#include "engine/render/ui_renderer.h"
#include "engine/render/vehicle_hooks.h"

namespace mud {
namespace {

// Not owned: the system whose init last succeeded, cleared when that one is destroyed.
RenderSystem* gCurrent = nullptr;

// The bound read framebuffer's pixels, as a PNG.
bool writePng(const std::string& path, int w, int h) {
    // The cast comes first so that the whole product is worked out in size_t.
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 3);
    // The default alignment of 4 pads rows: 5 pixels are 15 bytes but would take 16, and the read
    // would run past a buffer sized for 15 a row.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    // GL returns the bottom row first, while a PNG starts at the top. The setting is global to the
    // library and stays on for later writes.
    stbi_flip_vertically_on_write(1);
    return stbi_write_png(path.c_str(), w, h, 3, pixels.data(), w * 3) != 0;
}

}  // namespace

struct RenderSystem::Impl {
    SceneRenderer scene;
    Overlay overlay;
    UiRenderer ui;
    RenderStats stats;
    FlatBatch flat;
    int width = 0, height = 0;
    bool ready = false;
    bool drawing = false;
    int failedShots = 0;
    // Paths waiting for afterGUI, where the finished frame is still in the back buffer.
    std::vector<std::string> pendingShots;
    bool keepNext = false;
    unsigned keptFbo = 0, keptColor = 0;
    int keptWidth = 0, keptHeight = 0;  // 0 until a frame was kept
    // The 3D scene's own framebuffer, while it is drawn smaller than the window.
    unsigned sceneFbo = 0, sceneColor = 0, sceneDepth = 0;
    // The size of the storage last allocated, not of the present frame, which may be drawn
    // straight to the window.
    int sceneWidth = 0, sceneHeight = 0;
    AutoRenderScale autoScale;
    FrameCost frameCost;
    // A value that a small count of changes does not reach, so the first render starts the
    // automatic scale afresh.
    unsigned scaleGeneration = ~0u;
    std::chrono::steady_clock::time_point frameStart, workEnd;
    bool timing = false;
    bool workEnded = false;  // workEnd holds this frame's end of work
    bool warmBlit = false;   // the scaled copy's first use compiles; a scene change pays it
    bool drawnAny = false;
    std::function<void()> held;  // the last frame's present, held back

    bool bindSceneTarget(int w, int h);
};

// On true the scene's framebuffer is left bound for both reading and drawing. Storage is allocated
// again only when the size differs from the last one, so a steady scale costs no more than the
// bind.
bool RenderSystem::Impl::bindSceneTarget(int w, int h) {
    if (!sceneFbo) {
        glGenFramebuffers(1, &sceneFbo);
        glGenRenderbuffers(1, &sceneColor);
        glGenRenderbuffers(1, &sceneDepth);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
    if (w != sceneWidth || h != sceneHeight) {
        glBindRenderbuffer(GL_RENDERBUFFER, sceneColor);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  sceneColor);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
        sceneWidth = w;
        sceneHeight = h;
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            Log::error("render: cannot draw the scene at a smaller size; drawing at full size");
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glDeleteFramebuffers(1, &sceneFbo);
            sceneFbo = 0;
            return false;
        }
    }
    return true;
}

RenderSystem::RenderSystem() : impl_(std::make_unique<Impl>()) {}

// The GL context must still be current here, since the framebuffers and renderbuffers are deleted
// through it.
RenderSystem::~RenderSystem() {
    if (gCurrent == this) gCurrent = nullptr;
    if (impl_->keptFbo) glDeleteFramebuffers(1, &impl_->keptFbo);
    if (impl_->keptColor) glDeleteRenderbuffers(1, &impl_->keptColor);
    if (impl_->sceneFbo) glDeleteFramebuffers(1, &impl_->sceneFbo);
    if (impl_->sceneColor) glDeleteRenderbuffers(1, &impl_->sceneColor);
    if (impl_->sceneDepth) glDeleteRenderbuffers(1, &impl_->sceneDepth);
}

bool RenderSystem::init() {
    if (impl_->ready) return true;
    if (!impl_->scene.init() || !impl_->overlay.init()) return false;
    impl_->ready = true;
    gCurrent = this;
    return true;
}

RenderSystem* RenderSystem::current() {
    return gCurrent;
}

void RenderSystem::beginFrame() {
    if (!impl_->ready) return;
    // A window that reports 0, as a minimised one can, counts as 1 pixel, so no viewport or buffer
    // gets an empty size.
    impl_->width = Screen::width() > 0 ? Screen::width() : 1;
    impl_->height = Screen::height() > 0 ? Screen::height() : 1;
    // A held frame's cost runs on until it is presented; this one's starts there.
    if (!impl_->held) {
        impl_->frameStart = std::chrono::steady_clock::now();
        impl_->timing = true;
        impl_->workEnded = false;
    }
    impl_->overlay.beginFrame(impl_->width, impl_->height, Time::unscaledDeltaTime());
}

void RenderSystem::render() {
    if (!impl_->ready) return;
    Impl& s = *impl_;
    // A new choice drops what was learnt under the old one. This comes before current() is read,
    // so the frame drawn now already uses the reset scale.
    if (s.scaleGeneration != RenderScale::generation()) {
        s.scaleGeneration = RenderScale::generation();
        s.autoScale.reset();
        s.autoScale.settle(30);  // the first frames upload what the scene draws
        RenderScale::setAutomaticScale(s.autoScale.scale());
    }
    const float scale = RenderScale::current();
    // A 1280 by 720 window at 0.75 gives 960 by 540. Rounding can bring a tiny window back to its
    // own size, and then no separate target is used.
    const int w = std::max(1, int(std::lround(s.width * scale)));
    const int h = std::max(1, int(std::lround(s.height * scale)));
    const bool smaller = w < s.width || h < s.height;
    // Prepared before the held present runs, so that this processor work overlaps with the drawing
    // of the held frame. From presentHeld on, the window's framebuffer belongs to the new frame.
    s.scene.prepare(smaller ? w : s.width, smaller ? h : s.height);
    presentHeld();
    const bool scaled = smaller && s.bindSceneTarget(w, h);
    // The first prepare was for the smaller size, so falling back to the window needs another at
    // full size.
    if (smaller && !scaled) s.scene.prepare(s.width, s.height);
    if (!scaled && s.warmBlit && s.bindSceneTarget(8, 8)) {
        // A scaled copy into a corner the scene then draws over.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, s.sceneFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, 8, 8, 0, 0, 16, 16, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    }
    s.warmBlit = false;
    s.drawnAny = true;
    // Also undoes the split read and draw bindings that the warming copy leaves behind.
    if (!scaled) glBindFramebuffer(GL_FRAMEBUFFER, 0);
    s.scene.setAtlas(s.overlay.atlasTexture());
    // Set aside because draw is handed the whole of stats to fill in.
    const float workMs = s.stats.workMs;  // the last frame's, measured as it went up
    s.scene.draw(scaled ? w : s.width, scaled ? h : s.height, s.stats);
    s.stats.workMs = workMs;
    s.stats.renderScale = scaled ? scale : 1.0f;
    if (scaled) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, s.sceneFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, w, h, 0, 0, s.width, s.height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // The 2D layer is tested against the window's depth at the near plane.
        glDepthMask(GL_TRUE);
        // glClear obeys the depth mask, so depth writes have to be on before it or the clear does
        // nothing.
        glClear(GL_DEPTH_BUFFER_BIT);
    }
    s.ui.draw(s.overlay);
    // Stays true until afterGUI has closed the 2D layer, so frameInProgress covers the GUI calls
    // in between.
    impl_->drawing = true;
}

void RenderSystem::afterGUI() {
    if (!impl_->ready) return;
    // render has already run a present held before it; this catches one handed over since.
    presentHeld();
    glViewport(0, 0, impl_->width, impl_->height);
    Color fade;
    if (fadeOverlayColor(fade)) {
        draw2d::fillRect({0, 0, float(impl_->width), float(impl_->height)}, fade);
    }
    impl_->overlay.endFrame(impl_->flat);
    impl_->scene.drawFlat(impl_->flat, impl_->width, impl_->height);
    impl_->drawing = false;
    // Read back before the frame is presented: after the swap the back buffer is undefined.
    for (const std::string& path : impl_->pendingShots) {
        if (!writeScreenshot(path)) ++impl_->failedShots;
    }
    // Failed paths are dropped too: each is tried once and counted in failedShots.
    impl_->pendingShots.clear();
    // After drawFlat, so that the copy includes the 2D layer.
    if (impl_->keepNext) keepFrame();
}

void RenderSystem::workDone() {
    Impl& s = *impl_;
    // Waiting for the GPU costs time, so it is done only when the automatic scale will use the
    // reading.
    if (!s.timing || !RenderScale::choice().automatic) return;
    finish();
    s.workEnd = std::chrono::steady_clock::now();
    s.workEnded = true;
}

void RenderSystem::framePresented() {
    Impl& s = *impl_;
    if (!s.timing) return;
    // A second call without a new start of the clock returns above, so no frame is counted twice.
    s.timing = false;
    if (!RenderScale::choice().automatic) return;
    // Without workDone the work is taken to end now, with the swap included.
    const auto end = s.workEnded ? s.workEnd : std::chrono::steady_clock::now();
    const std::chrono::duration<float, std::milli> work = end - s.frameStart;
    s.stats.workMs = work.count();
    const std::optional<float> cost = s.frameCost ? s.frameCost(work.count()) : work.count();
    if (!cost) return;
    const float before = s.autoScale.scale();
    const float after = s.autoScale.update(*cost);
    RenderScale::setAutomaticScale(after);
    // An exact comparison is enough: both values come from whole levels, so an unchanged level
    // gives the same float. A step from level 20 to 19 logs 1.00 -> 0.95.
    if (after != before) {
        char line[96];
        std::snprintf(line, sizeof line, "render: automatic scale %.2f -> %.2f", double(before),
                      double(after));
        Log::info(line);
    }
}

void RenderSystem::setFrameCost(FrameCost cost) {
    impl_->frameCost = std::move(cost);
}

void RenderSystem::sceneUnloading(Scene&) {
    // The frame on screen while the next scene loads is the last one drawn.
    presentHeld();
    impl_->scene.sceneUnloading();
    impl_->autoScale.settle(30);
    // Not the start scene's own load: its first frame is the start-up's.
    impl_->warmBlit = impl_->drawnAny && impl_->sceneFbo == 0;
    RenderSettings::reset();
}

const RenderStats& RenderSystem::stats() const {
    return impl_->stats;
}
bool RenderSystem::frameInProgress() const {
    return impl_->drawing;
}
void RenderSystem::queueScreenshot(const std::string& path) {
    impl_->pendingShots.push_back(path);
}
int RenderSystem::failedScreenshots() const {
    return impl_->failedShots;
}
void RenderSystem::finish() {
    glFinish();
}

void RenderSystem::flush() {
    glFlush();
}

void RenderSystem::holdPresent(std::function<void()> present) {
    // At most one frame is held; an older one is shown first rather than lost.
    presentHeld();
    impl_->held = std::move(present);
}

void RenderSystem::presentHeld() {
    Impl& s = *impl_;
    if (!s.held) return;
    // Taken out of held before the call, so a present that leads back here finds nothing to run
    // twice.
    const std::function<void()> present = std::move(s.held);
    s.held = nullptr;
    present();
    // Restarted after present(), so that a framePresented called inside it still measures from the
    // old start.
    s.frameStart = std::chrono::steady_clock::now();
    s.timing = true;
    s.workEnded = false;
}

void RenderSystem::keepNextFrame() {
    impl_->keepNext = true;
}

// A copy on the GPU side: cheaper than reading every kept frame back, and most are never
// written.
void RenderSystem::keepFrame() {
    Impl& s = *impl_;
    s.keepNext = false;
    if (!s.keptFbo) {
        glGenFramebuffers(1, &s.keptFbo);
        glGenRenderbuffers(1, &s.keptColor);
    }
    // The kept size starts at 0, so the first kept frame always allocates; later ones do so after
    // a resize.
    if (s.keptWidth != s.width || s.keptHeight != s.height) {
        glBindRenderbuffer(GL_RENDERBUFFER, s.keptColor);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, s.width, s.height);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, s.keptFbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  s.keptColor);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        s.keptWidth = s.width;
        s.keptHeight = s.height;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s.keptFbo);
    // Both sides have the same size, so GL_NEAREST copies the pixels unchanged.
    glBlitFramebuffer(0, 0, s.width, s.height, 0, 0, s.width, s.height, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

std::string RenderSystem::writeKeptFrame(const std::string& path) {
    const Impl& s = *impl_;
    if (s.keptWidth == 0) return "no frame has been drawn yet";
    glBindFramebuffer(GL_READ_FRAMEBUFFER, s.keptFbo);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // Uses the size at the time of the copy, since the window may have been resized since.
    const bool written = writePng(path, s.keptWidth, s.keptHeight);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    if (!written) return "cannot write " + path;
    Log::info("screenshot: wrote " + path);
    return "";
}

bool RenderSystem::writeScreenshot(const std::string& path) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    if (!writePng(path, impl_->width, impl_->height)) {
        Log::error("screenshot: cannot write " + path);
        return false;
    }
    Log::info("screenshot: wrote " + path);
    return true;
}

// True means queued, not written: the file is made in afterGUI, and a failure there shows in
// failedScreenshots.
bool captureScreenshot(const std::string& path) {
    RenderSystem* rs = RenderSystem::current();
    if (!rs) {
        Log::error("screenshot: no window is open, nothing to capture for " + path);
        return false;
    }
    rs->queueScreenshot(path);
    return true;
}

}  // namespace mud
