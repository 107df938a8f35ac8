// The native side of the browser's gameplay frame (bench/web/web_figures.py): one level in an
// offscreen window of the page's drawing-buffer size, driven as the page is driven there (the
// briefing closed, the start countdown waited out, then the throttle held, no steering), each
// frame timed to the end of its drawing. Prints one JSON line: the frame times' mean and 95th
// percentile, the frame count and the drawing buffer's size.
//   web_reference_frame [--level N] [--size WxH] [--seconds S]   (1, 1688x780, 5)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/bench_level.h"
#include "bench/bench_table.h"
#include "engine/app/windowed_runtime.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/render/render_system.h"
#include "engine/vehicle/mobile_controls.h"
#include "game/register_game.h"

namespace {

using namespace mud;
using namespace mud::bench;

constexpr int kCountdownFrames = 4 * 60;  // after the briefing, as the page waits it out

void answer(const std::string& problem, const std::vector<double>& frames, float moved = 0) {
    const nlohmann::json out = {
        {"problem", problem},      {"mean", mean(frames)},     {"p95", percentile(frames, 95)},
        {"frames", frames.size()}, {"width", Screen::width()}, {"height", Screen::height()},
        {"moved", moved}};
    std::printf("%s\n", out.dump().c_str());
}

}  // namespace

int main(int argc, char** argv) {
    int level = 1, width = 1688, height = 780;
    double seconds = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--level") == 0) level = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--size") == 0) std::sscanf(argv[i + 1], "%dx%d", &width, &height);
        if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atof(argv[i + 1]);
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (!std::getenv("MUD_BENCH_LOG")) Log::setEcho(false);
    registerEngineTypes();
    registerPhysicsTypes();
    game::registerGameTypes();
    // The window the driven program draws in, unpaced as it is there.
    WindowedRuntime runtime;
    WindowedRuntime::Options o;
    o.width = width;
    o.height = height;
    o.vsync = false;
    o.pace = false;
    if (!runtime.open(o)) {
        answer("no window", {});
        return 0;
    }

    std::string problem;
    std::unique_ptr<Driver> driver = startLevel(levelScene().name, level, problem);
    if (!driver) {
        answer(problem, {});
        return 0;
    }
    // The page has no autopilot: both sides hold the throttle and nothing else.
    if (const TypeInfo* autopilot = Registry::get().find("Autopilot")) {
        if (Component* c = driver->car().getComponent(*autopilot)) c->setEnabled(false);
    }
    for (std::string_view axis : {MobileControls::kAccelerateAxis, MobileControls::kBrakeAxis,
                                  MobileControls::kSteerAxis, MobileControls::kHandbrakeAxis})
        Input::setVirtualAxis(axis, 0);
    for (int i = kDriveBeforeMeasuring; i < kCountdownFrames; ++i) World::get().frame(kFrameTime);
    const Vec3 at = driver->car().transform().position();
    Input::keyEvent(Key::Up, true);
    std::vector<double> frames;
    const int n = static_cast<int>(seconds * 60);
    for (int i = 0; i < n; ++i) {
        const auto t0 = Clock::now();
        World::get().frame(kFrameTime);
        runtime.renderer().finish();  // an offscreen swap does not wait for the drawing
        frames.push_back(msBetween(t0, Clock::now()));
    }
    answer("", frames, (driver->car().transform().position() - at).length());
    return 0;
}
