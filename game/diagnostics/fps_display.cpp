/*
 * Counts frames until at least interval seconds have passed, turns the count into a rate and draws
 * the latest result on each GUI pass. The number therefore holds still between windows.
 */
#include "game/diagnostics/fps_display.h"

#include "engine/core/input.h"
#include "engine/core/time.h"
#include "engine/render/draw2d.h"

namespace mud::game {
namespace {
constexpr int kScreenFractionOfStrip = 10;
constexpr Color kWhite{1, 1, 1, 1};
}  // namespace

// Every field is internal to the measurement.
void FpsDisplay::describe(Schema<FpsDisplay>&) {}

void FpsDisplay::lateUpdate() {
    const float now = Time::timef();
    dt = now - startTime;
    flameCnt += 1;
    if (dt >= interval) {
        // Divides by the time that really passed, not by interval: 13 frames in 0.21 seconds give
        // 61.9, cut to 61.
        fps = static_cast<int>(static_cast<float>(flameCnt) / dt);
        flameCnt = 0;
        startTime = now;
    }
}

FpsDisplay::Readout FpsDisplay::readout() const {
    const int w = Screen::width();
    const int h = Screen::height();
    // Integer division: a height of 1080 gives a strip of 108 starting at 972.
    const int k = h / kScreenFractionOfStrip;
    return {Rect{0, static_cast<float>(h - k), static_cast<float>(w), static_cast<float>(k)},
            static_cast<float>(k), "FPS:" + std::to_string(fps)};
}

void FpsDisplay::onGUI() {
    const Readout r = readout();
    gui::label(r.rect, r.text, r.fontSize, kWhite);
}

}  // namespace mud::game
