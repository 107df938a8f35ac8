#include "engine/render/render_system.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <stb_image_write.h>

#include <vector>

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/render/overlay.h"
#include "engine/render/render_settings.h"
#include "engine/render/scene_renderer.h"
#include "engine/render/screenshot.h"
#include "engine/render/ui_renderer.h"

namespace mud {
namespace {

RenderSystem* gCurrent = nullptr;

}  // namespace

// Everything is drawn into an offscreen framebuffer that is copied to the window at the end
// of the frame, so a screenshot can read a finished frame at any time.
struct RenderSystem::Impl {
    SceneRenderer scene;
    Overlay overlay;
    UiRenderer ui;
    RenderStats stats;
    unsigned fbo = 0, colorRb = 0, depthRb = 0;
    int width = 0, height = 0;
    bool ready = false;
    bool drawing = false;
    std::vector<std::string> pendingShots;

    void resize(int w, int h) {
        if (w == width && h == height && fbo) return;
        width = w;
        height = h;
        if (!fbo) {
            glGenFramebuffers(1, &fbo);
            glGenRenderbuffers(1, &colorRb);
            glGenRenderbuffers(1, &depthRb);
        }
        glBindRenderbuffer(GL_RENDERBUFFER, colorRb);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, depthRb);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRb);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRb);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            Log::error("render: the offscreen framebuffer is incomplete");
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
};

RenderSystem::RenderSystem() : impl_(std::make_unique<Impl>()) {}

RenderSystem::~RenderSystem() {
    if (gCurrent == this) gCurrent = nullptr;
    if (impl_->fbo) {
        glDeleteFramebuffers(1, &impl_->fbo);
        glDeleteRenderbuffers(1, &impl_->colorRb);
        glDeleteRenderbuffers(1, &impl_->depthRb);
    }
}

bool RenderSystem::init() {
    if (impl_->ready) return true;
    if (!impl_->scene.init() || !impl_->overlay.init()) return false;
    impl_->resize(Screen::width() > 0 ? Screen::width() : 1280,
                  Screen::height() > 0 ? Screen::height() : 720);
    impl_->ready = true;
    gCurrent = this;
    return true;
}

RenderSystem* RenderSystem::current() {
    return gCurrent;
}

void RenderSystem::beginFrame() {
    if (!impl_->ready) return;
    if (Screen::width() > 0 && Screen::height() > 0)
        impl_->resize(Screen::width(), Screen::height());
    impl_->overlay.beginFrame(impl_->width, impl_->height, Time::unscaledDeltaTime());
}

void RenderSystem::render() {
    if (!impl_->ready) return;
    glBindFramebuffer(GL_FRAMEBUFFER, impl_->fbo);
    impl_->scene.draw(impl_->width, impl_->height, impl_->stats);
    impl_->ui.draw(impl_->overlay);
    impl_->drawing = true;
}

void RenderSystem::afterGUI() {
    if (!impl_->ready) return;
    glBindFramebuffer(GL_FRAMEBUFFER, impl_->fbo);
    glViewport(0, 0, impl_->width, impl_->height);
    impl_->overlay.endFrame();
    impl_->drawing = false;
    for (const std::string& path : impl_->pendingShots) writeScreenshot(path);
    impl_->pendingShots.clear();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, impl_->fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, impl_->width, impl_->height, 0, 0, impl_->width, impl_->height,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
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

bool RenderSystem::writeScreenshot(const std::string& path) {
    const int w = impl_->width, h = impl_->height;
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 3);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, impl_->fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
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
    if (rs->frameInProgress()) {
        rs->queueScreenshot(path);
        return true;
    }
    return rs->writeScreenshot(path);
}

}  // namespace mud
