#include "engine/render/render_system.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <stb_image_write.h>

#include <vector>

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/render/draw2d.h"
#include "engine/render/overlay.h"
#include "engine/render/render_settings.h"
#include "engine/render/scene_renderer.h"
#include "engine/render/screenshot.h"
#include "engine/render/ui_renderer.h"
#include "engine/render/vehicle_hooks.h"

namespace mud {
namespace {

RenderSystem* gCurrent = nullptr;

}  // namespace

struct RenderSystem::Impl {
    SceneRenderer scene;
    Overlay overlay;
    UiRenderer ui;
    RenderStats stats;
    int width = 0, height = 0;
    bool ready = false;
    bool drawing = false;
    int failedShots = 0;
    std::vector<std::string> pendingShots;
};

RenderSystem::RenderSystem() : impl_(std::make_unique<Impl>()) {}

RenderSystem::~RenderSystem() {
    if (gCurrent == this) gCurrent = nullptr;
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
    impl_->width = Screen::width() > 0 ? Screen::width() : 1;
    impl_->height = Screen::height() > 0 ? Screen::height() : 1;
    impl_->overlay.beginFrame(impl_->width, impl_->height, Time::unscaledDeltaTime());
}

void RenderSystem::render() {
    if (!impl_->ready) return;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    impl_->scene.draw(impl_->width, impl_->height, impl_->stats);
    impl_->ui.draw(impl_->overlay);
    impl_->drawing = true;
}

void RenderSystem::afterGUI() {
    if (!impl_->ready) return;
    glViewport(0, 0, impl_->width, impl_->height);
    Color fade;
    if (fadeOverlayColor(fade)) {
        draw2d::fillRect({0, 0, float(impl_->width), float(impl_->height)}, fade);
    }
    impl_->overlay.endFrame();
    impl_->drawing = false;
    // Read back before the frame is presented: after the swap the back buffer is undefined.
    for (const std::string& path : impl_->pendingShots) {
        if (!writeScreenshot(path)) ++impl_->failedShots;
    }
    impl_->pendingShots.clear();
}

void RenderSystem::sceneUnloading(Scene&) {
    impl_->scene.sceneUnloading();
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

bool RenderSystem::writeScreenshot(const std::string& path) {
    const int w = impl_->width, h = impl_->height;
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 3);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    stbi_flip_vertically_on_write(1);
    if (!stbi_write_png(path.c_str(), w, h, 3, pixels.data(), w * 3)) {
        Log::error("screenshot: cannot write " + path);
        return false;
    }
    Log::info("screenshot: wrote " + path);
    return true;
}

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
