// Frames rendered on Mesa's software renderer, in a window (offscreen unless SDL_VIDEODRIVER
// names a real one): each of the ten levels while its vehicle drives (the fixture gameplay
// scene stands in until GamePlay exists), and a level-sized scene built here (terrain, a mud
// road, trees, rocks, fences, a farm, a town block with lit lamps, a car with headlights,
// sheep, rain and a HUD), each beside an empty scene's frame (a floor, not a peer); with mean,
// p95, p99, max, the share of frames over 16.7 ms, processor time, draw calls and triangles.
// Without --route each is measured in three rounds of 240 frames (a level restarted for each)
// and the round with the median mean is shown, the others' means beside it. scripts/bench runs
// it pinned to four cores with four rasteriser threads.
//   --levels A-B                 only these levels
//   --route                      each level's whole route once, to its end
//   --every=N                    on the route, draw and time every Nth frame only (1), after
//                                a drawn one as in play; the others run undrawn, as a
//                                headless frame
//   --size=WxH                   the window's size (1280x720)
//   --show-at-once               each frame shown before the next starts, not held back
//                                while the next one's update runs (to compare the two)
//   --render-scale=S             auto, or 0.5 to 1 (1: the automatic mode off)
//   --first-play N               level N entered from the menu, its route driven: the longest
//                                frame after GO (run with an empty Mesa shader cache)
//   --enter N                    level N entered from the main menu twice (run with an empty
//                                Mesa shader cache): the time until the briefing's GO works,
//                                on a first launch and warm
//   --memory-level N             render level N alone and report this process's peak memory
//   --town                       the main thread's time a frame in a town of 8x8 blocks and in
//                                one of 16x16 seen from the same street at night: it should
//                                follow what is in view, not the size of the world
//   --screenshot=FILE [--look=day|evening|night]   writes the built scene's picture instead
//   --screenshot=FILE --level=N [--seconds=S]  writes level N's picture after S seconds of
//                                driving (2)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_level.h"
#include "bench/bench_process.h"
#include "bench/bench_table.h"

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/particle_system.h"
#include "engine/physics/physics.h"
#include "engine/platform/sdl_window.h"
#include "engine/prefs/prefs.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_scale.h"
#include "engine/render/render_settings.h"
#include "engine/render/render_system.h"
#include "engine/render/screenshot.h"
#include "engine/ui/widgets.h"
#include "game/register_game.h"

namespace {

using namespace mud;
using namespace mud::bench;

struct Frame : EngineSystem {
    SdlWindow window;
    RenderSystem renderer;
    bool draw = true;  // off: the frame runs as a headless one, nothing drawn
    // Off: each frame is shown before the next starts.
    bool hold = true;
    void beginFrame() override {
        if (draw) renderer.beginFrame();
    }
    void render() override {
        if (draw) renderer.render();
    }
    void afterGUI() override {
        if (!draw) {
            renderer.presentHeld();
            window.pollEvents();
            return;
        }
        renderer.afterGUI();
        auto present = [this] {
            renderer.finish();  // an offscreen swap does not wait for the frame
            window.present();
            renderer.framePresented();
        };
        if (hold) {
            // As the game's window does: the swap waits for the next frame's update and
            // culling.
            renderer.flush();
            renderer.holdPresent(present);
        } else {
            present();
        }
        window.pollEvents();
    }
    // As the game's window does: each scene's meshes and look go with it.
    void sceneUnloading(Scene& s) override { renderer.sceneUnloading(s); }
};

Frame* gFrame = nullptr;
std::string gLook = "day";
int gWidth = 1280, gHeight = 720;
bool gRoute = false;  // each level's whole route, once, instead of rounds of kFrames
int gEvery = 1;       // on the route, every gEvery-th frame is drawn and timed
bool gShowAtOnce = false;

bool openWindow() {
    if (gFrame) return true;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    registerEngineTypes();
    registerPhysicsTypes();
    gFrame = new Frame();
    gFrame->hold = !gShowAtOnce;
    SdlWindow::Options o;
    o.vsync = false;
    o.pace = false;
    o.width = gWidth;
    o.height = gHeight;
    if (!gFrame->window.open(o) || !gFrame->renderer.init()) return false;
    World::get().addSystem(gFrame);
    return true;
}

// A small deterministic generator so every run draws the same scene.
struct Rng {
    // buildLevel makes a new generator each time, so all rounds start from this seed. An added or
    // removed draw shifts every value drawn after it and so changes the rest of the scene.
    uint32_t s = 12345;
    float next() {
        // The unsigned product wraps modulo 2^32, which is well defined and is what keeps the
        // sequence going.
        s = s * 1664525u + 1013904223u;
        // The upper 24 bits fit a float exactly, so the result is at least 0 and below 1. The
        // first call gives 342300 / 16777216, about 0.02, which puts the first tree at z = -190 +
        // 380 * 0.02, about -182.
        return float(s >> 8) / float(1 << 24);
    }
    float range(float a, float b) { return a + (b - a) * next(); }
};

// Makes one object with a mesh under the parent; the position is local, so it is a world position
// when the parent is null. The object is returned so that callers can set radius, height, segments
// or rotation, which differ by mesh.
GameObject* part(GameObject* parent, const char* name, const char* mesh, Vec3 at,
                 std::initializer_list<const char*> mats, Vec3 size = {1, 1, 1}) {
    GameObject* o = World::get().createObject(name, parent);
    o->transform().setLocalPosition(at);
    auto& r = o->addComponent<MeshRenderer>();
    r.mesh = mesh;
    r.size = size;
    // Order counts where a mesh takes two materials, as the road ("mud", "verge") and the wheels
    // ("tyre", "rim") do.
    for (const char* m : mats) r.materials.push_back(m);
    return o;
}

// A street lamp: a pole with a lit bulb on top.
void streetLamp(GameObject* parent, Vec3 at, float intensity) {
    GameObject* lamp = World::get().createObject("Lamp", parent);
    lamp->transform().setLocalPosition(at);
    auto* pole = part(lamp, "Pole", "cylinder", {0, 2.5f, 0}, {"metal_dark"});
    pole->getComponent<MeshRenderer>()->radius = 0.09f;
    pole->getComponent<MeshRenderer>()->height = 5;
    pole->getComponent<MeshRenderer>()->segments = 6;
    auto* bulb = part(lamp, "Bulb", "sphere", {0, 5.1f, 0}, {"lamp_glow"});
    bulb->getComponent<MeshRenderer>()->radius = 0.25f;
    auto& l = bulb->addComponent<Light>();
    l.color = {1, 0.85f, 0.6f, 1};
    l.range = 14;
    l.intensity = intensity;
}

GameObject* widget(GameObject* canvas, const char* name, Vec2 anchor, Vec2 pos, Vec2 size,
                   const char* sprite, Color c) {
    GameObject* o = World::get().createObject(name, canvas);
    auto& rt = o->addComponent<RectTransform>();
    // One point serves as both anchors and the pivot, so the position is the offset between
    // matching corners of canvas and widget. "Gas" with anchor {1, 1} and position {-40, -30} has
    // its own far corner 40 and 30 units inside the canvas's far corner.
    rt.anchorMin = rt.anchorMax = rt.pivot = anchor;
    rt.anchoredPosition = pos;
    rt.sizeDelta = size;
    auto& img = o->addComponent<Image>();
    img.sprite = sprite;
    img.color = c;
    return o;
}

void buildLevel() {
    World::get().reset();
    RenderSettings::reset();
    const bool night = gLook == "night", evening = gLook == "evening";
    RenderSettings::setSkybox(night ? "sky_night" : evening ? "sky_evening" : "sky_day");
    RenderSettings::setCustomReflection(night     ? "cube_night"
                                        : evening ? "cube_evening"
                                                  : "cube_day");
    RenderSettings::setFog(true);
    RenderSettings::setFogDensity(night ? 0.012f : 0.006f);
    if (night) {
        RenderSettings::setSunColor({0.16f, 0.2f, 0.32f, 1});
        RenderSettings::setSunDirection({0.3f, -0.6f, -0.5f});
        RenderSettings::setAmbientLight({0.10f, 0.12f, 0.2f, 1});
    } else if (evening) {
        RenderSettings::setSunColor({1.0f, 0.62f, 0.35f, 1});
        RenderSettings::setSunDirection({-0.75f, -0.25f, 0.6f});
        RenderSettings::setAmbientLight({0.42f, 0.36f, 0.40f, 1});
    }
    Rng rng;

    GameObject* terrainObj =
        part(nullptr, "Terrain", "terrain", {0, 0, 0}, {"meadow"}, {400, 16, 400});
    auto& terrain = *terrainObj->getComponent<MeshRenderer>();
    terrain.resolution = 80;
    terrain.seed = 3;
    auto ground = [&](float x, float z) { return terrain.terrainHeight(x, z); };

    // The road winds forward through the hills.
    GameObject* roadObj = part(nullptr, "Road", "road", {0, 0, 0}, {"mud", "verge"});
    auto& road = *roadObj->getComponent<MeshRenderer>();
    road.width = 7;
    for (int i = 0; i <= 24; ++i) {
        float z = -150.0f + i * 13.0f;
        float x = 18.0f * std::sin(z * 0.02f);
        road.points.push_back({x, ground(x, z) + 0.12f, z});
    }
    auto roadX = [](float z) { return 18.0f * std::sin(z * 0.02f); };

    for (int i = 0; i < 240; ++i) {
        float z = rng.range(-190, 190), side = rng.next() < 0.5f ? -1.0f : 1.0f;
        float x = roadX(z) + side * rng.range(9, 150);
        float y = ground(x, z), h = rng.range(3, 7);
        GameObject* tree = World::get().createObject("Tree");
        tree->transform().setPosition({x, y, z});
        auto* trunk = part(tree, "Trunk", "cylinder", {0, h * 0.25f, 0}, {"bark"});
        trunk->getComponent<MeshRenderer>()->radius = 0.25f;
        trunk->getComponent<MeshRenderer>()->height = h * 0.5f;
        trunk->getComponent<MeshRenderer>()->segments = 6;
        bool pine = rng.next() < 0.6f;
        auto* crown = part(tree, "Crown", pine ? "cone" : "sphere",
                           {0, h * (pine ? 0.75f : 0.7f), 0}, {pine ? "pine" : "leaves"});
        auto& cr = *crown->getComponent<MeshRenderer>();
        cr.radius = pine ? h * 0.3f : h * 0.32f;
        cr.height = h * 0.8f;
        cr.segments = pine ? 7 : 8;
    }
    for (int i = 0; i < 70; ++i) {
        float z = rng.range(-190, 190),
              x = roadX(z) + (rng.next() < 0.5f ? -1 : 1) * rng.range(6, 90);
        auto* rock = part(nullptr, "Rock", "sphere", {x, ground(x, z), z}, {"rock"});
        rock->getComponent<MeshRenderer>()->segments = 5;
        rock->getComponent<MeshRenderer>()->radius = 1;
        rock->transform().setLocalScale(
            {rng.range(0.6f, 2), rng.range(0.4f, 1.2f), rng.range(0.6f, 2)});
        rock->transform().setEulerAngles({0, rng.range(0, 360), 0});
    }
    for (int i = 0; i < 60; ++i) {
        float z = -120.0f + i * 4.0f;
        for (float side : {-1.0f, 1.0f}) {
            float x = roadX(z) + side * 6.5f;
            part(nullptr, "Post", "box", {x, ground(x, z) + 0.5f, z}, {"fence"},
                 {0.15f, 1.0f, 0.15f});
        }
    }
    // A farm beside the road.
    GameObject* farm = World::get().createObject("Farm");
    farm->transform().setPosition({45, ground(45, 40), 40});
    farm->transform().setEulerAngles({0, 20, 0});
    part(farm, "Barn", "box", {0, 3, 0}, {"barn_red"}, {10, 6, 14});
    auto* roof = part(farm, "RoofL", "wedge", {-2.6f, 7.2f, 0}, {"roof"}, {14, 2.4f, 5.2f});
    roof->transform().setLocalEulerAngles({0, 90, 0});
    roof = part(farm, "RoofR", "wedge", {2.6f, 7.2f, 0}, {"roof"}, {14, 2.4f, 5.2f});
    roof->transform().setLocalEulerAngles({0, -90, 0});
    for (int i = 0; i < 8; ++i) {
        auto* bale = part(farm, "Hay", "cylinder",
                          {-8.0f + (i % 4) * 1.6f, 0.6f, 10.0f + (i / 4) * 2.0f}, {"hay"});
        bale->getComponent<MeshRenderer>()->radius = 0.6f;
        bale->getComponent<MeshRenderer>()->height = 1.3f;
        bale->transform().setLocalEulerAngles({0, 0, 90});
    }
    // A town block ahead.
    const char* facades[] = {"building_ochre", "building_grey", "building_brick", "building_white"};
    for (int i = 0; i < 36; ++i) {
        float z = 120.0f + (i / 2) * 14.0f, side = (i % 2) ? 1.0f : -1.0f;
        float x = roadX(z) + side * rng.range(14, 20), h = rng.range(8, 26);
        part(nullptr, "Building", "box", {x, ground(x, z) + h * 0.5f - 0.5f, z}, {facades[i % 4]},
             {rng.range(8, 11), h, 11});
    }
    for (int i = 0; i < 16; ++i) {
        float z = 110.0f + i * 16.0f, side = (i % 2) ? 1.0f : -1.0f, x = roadX(z) + side * 5.5f;
        streetLamp(nullptr, {x, ground(x, z), z}, night ? 1.4f : 0.0f);
    }
    // Sheep crossing ahead.
    for (int i = 0; i < 10; ++i) {
        float z = -108.0f + rng.range(-3, 3), x = roadX(z) + rng.range(-4, 6);
        GameObject* sheep = World::get().createObject("Sheep");
        sheep->transform().setPosition({x, ground(x, z), z});
        sheep->transform().setEulerAngles({0, rng.range(60, 120), 0});
        part(sheep, "Body", "box", {0, 0.75f, 0}, {"wool"}, {0.8f, 0.7f, 1.2f});
        part(sheep, "Head", "box", {0, 0.95f, 0.7f}, {"sheep_face"}, {0.35f, 0.4f, 0.45f});
        for (float lx : {-0.25f, 0.25f}) {
            for (float lz : {-0.4f, 0.4f})
                part(sheep, "Leg", "box", {lx, 0.2f, lz}, {"sheep_face"}, {0.12f, 0.4f, 0.12f});
        }
    }
    // The car, followed by the camera.
    float cz = -128, cx = roadX(cz);
    GameObject* car = World::get().createObject("Car");
    car->transform().setPosition({cx, ground(cx, cz) + 0.12f, cz});
    car->transform().setEulerAngles(
        {0, std::atan(18 * 0.02f * std::cos(cz * 0.02f)) * kRad2Deg, 0});
    part(car, "Body", "box", {0, 0.85f, 0}, {"paint_red"}, {1.9f, 0.7f, 4.1f});
    part(car, "Cabin", "box", {0, 1.5f, -0.3f}, {"car_glass"}, {1.7f, 0.65f, 2.0f});
    part(car, "Roof", "box", {0, 1.86f, -0.3f}, {"paint_red"}, {1.72f, 0.08f, 2.0f});
    for (float wx : {-0.95f, 0.95f}) {
        for (float wz : {-1.35f, 1.35f}) {
            auto* wheel = part(car, "Wheel", "cylinder", {wx, 0.42f, wz}, {"tyre", "rim"});
            wheel->getComponent<MeshRenderer>()->radius = 0.42f;
            wheel->getComponent<MeshRenderer>()->height = 0.32f;
            wheel->transform().setLocalEulerAngles({0, 0, 90});
        }
        auto* head = part(car, "Headlight", "box", {wx * 0.75f, 0.9f, 2.06f}, {"headlight"},
                          {0.35f, 0.16f, 0.05f});
        auto& hl = head->addComponent<Light>();
        hl.type = Light::Type::Spot;
        hl.range = 35;
        hl.spotAngle = 50;
        hl.intensity = night ? 1.6f : 0.0f;
        hl.halo = night;
        head->transform().setLocalEulerAngles({6, 0, 0});
        part(car, "Taillight", "box", {wx * 0.75f, 0.95f, -2.06f}, {"taillight"},
             {0.3f, 0.14f, 0.05f});
    }
    GameObject* cam = World::get().createObject("Camera", car);
    cam->transform().setLocalPosition({0, 3.2f, -8.5f});
    cam->transform().setLocalEulerAngles({12, 0, 0});
    auto& c = cam->addComponent<Camera>();
    c.farClipPlane = 600;

    if (night) {
        GameObject* rain = World::get().createObject("Rain", cam);
        rain->transform().setLocalPosition({0, 12, 10});
        rain->transform().setLocalEulerAngles({90, 0, 0});
        auto& ps = rain->addComponent<ParticleSystem>();
        ps.emissionRate = 900;
        ps.startSpeed = 22;
        ps.coneRadius = 14;
        ps.spreadAngle = 3;
        ps.lifetime = 0.9f;
        ps.startSize = ps.endSize = 0.05f;
        ps.startColor = ps.endColor = {0.7f, 0.75f, 0.85f, 0.35f};
    }

    GameObject* canvas = World::get().createObject("Canvas");
    canvas->addComponent<Canvas>();
    widget(canvas, "Pause", {0, 0}, {24, 24}, {84, 84}, "pause", {1, 1, 1, 0.9f});
    widget(canvas, "Timer", {0.5f, 0}, {0, 20}, {200, 70}, "", {0, 0, 0, 0.45f});
    auto& t =
        World::get().createObject("Text", World::get().find("Canvas/Timer"))->addComponent<Text>();
    t.text = "01:58";
    t.fontSize = 44;
    widget(canvas, "Reset", {1, 0}, {-24, 24}, {84, 84}, "restart", {1, 1, 1, 0.9f});
    widget(canvas, "Left", {0, 1}, {30, -30}, {130, 130}, "arrow_left", {1, 1, 1, 0.75f});
    widget(canvas, "Right", {0, 1}, {190, -30}, {130, 130}, "arrow_right", {1, 1, 1, 0.75f});
    widget(canvas, "Brake", {1, 1}, {-200, -30}, {120, 140}, "brake", {1, 1, 1, 0.75f});
    widget(canvas, "Gas", {1, 1}, {-40, -30}, {110, 170}, "pedal", {1, 1, 1, 0.75f});
}

constexpr int kWarmUp = 30;  // the first frames compile shaders
constexpr int kFrames = 240;
constexpr int kRounds = 3;
constexpr int kEmptyFrames = 60;
constexpr int kRouteFrames = 7200;  // the longest countdown
constexpr double kBudgetMs = 16.7;

// Processor time of the whole process (the renderer's threads included), or of this thread
// alone, in ms.
double cpuMs(clockid_t clock = CLOCK_PROCESS_CPUTIME_ID) {
    timespec t{};
    clock_gettime(clock, &t);
    // Seconds and nanoseconds both become milliseconds: 1 s and 500,000,000 ns give 1000 + 500 =
    // 1500.
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The processor time per frame of the last timeFrames: on a shared machine the wall clock
// waits for other work, while this stays near what the frame itself costs.
// The main thread's share is the part the rasteriser's threads cannot take over: the game,
// the draw calls, vertex shading and binning.
double gCpuPerFrame = 0, gMainCpuPerFrame = 0;

std::vector<double> timeFrames(int n, const std::function<void()>& before = {}) {
    std::vector<double> out;
    double cpu = 0, mainCpu = 0;
    for (int i = 0; i < n; ++i) {
        // Runs before any clock is read, so steering the vehicle is not counted as part of the
        // frame.
        if (before) before();
        // The processor clocks are read outside the wall clock's span, so the wall time does not
        // include the cost of reading them.
        const double c0 = cpuMs(), m0 = cpuMs(CLOCK_THREAD_CPUTIME_ID);
        const auto t0 = Clock::now();
        World::get().frame(kFrameTime);
        out.push_back(msBetween(t0, Clock::now()));
        cpu += cpuMs() - c0;
        mainCpu += cpuMs(CLOCK_THREAD_CPUTIME_ID) - m0;
    }
    // With no frames the averages are 0 instead of a division by zero.
    gCpuPerFrame = n > 0 ? cpu / n : 0;
    gMainCpuPerFrame = n > 0 ? mainCpu / n : 0;
    return out;
}

void warm(int frames) {
    for (int i = 0; i < frames; ++i) World::get().frame(kFrameTime);
}

std::vector<double> emptySceneFrames() {
    // This throws away whatever scene is loaded, so each measurement that follows has to build or
    // load its own again.
    World::get().reset();
    World::get().createObject("Camera")->addComponent<Camera>();
    warm(3);
    return timeFrames(kEmptyFrames);
}

struct Rendered {
    std::vector<double> frames;
    double cpuPerFrame = 0, mainCpuPerFrame = 0;
    RenderStats stats;
    std::string problem;
    std::vector<double> roundMeans;  // of every round, when there were several
    float minScale = 1;              // the smallest render scale a frame drew at
};

// The goal of a row, by window size and scale mode.
struct Goal {
    std::string text;
    std::function<bool(const Rendered&)> met;  // empty: a size with no goal
};

double shareOver(const std::vector<double>& frames, double limit) {
    if (frames.empty()) return 0;
    return double(
               std::count_if(frames.begin(), frames.end(), [&](double f) { return f > limit; })) /
           double(frames.size());
}

Goal goalFor() {
    if (RenderScale::choice().automatic) {
        return {">= 99 % of frames <= 16.7 ms, scale >= 0.7", [](const Rendered& r) {
                    return shareOver(r.frames, kBudgetMs) <= 0.01 && r.minScale >= 0.7f;
                }};
    }
    if (gWidth >= 1920) {
        return {"mean <= 20 ms", [](const Rendered& r) { return mean(r.frames) <= 20; }};
    }
    if (gWidth >= 1280) {
        return {"mean <= 12 ms, p99 <= 16.7 ms", [](const Rendered& r) {
                    return mean(r.frames) <= 12 && percentile(r.frames, 99) <= kBudgetMs;
                }};
    }
    return {"- (measured only)", {}};
}

Row row(const std::string& figure, const Rendered& r, const std::vector<double>& empty) {
    const Goal goal = goalFor();
    if (!r.problem.empty()) return {figure, "n/a (" + r.problem + ")", "-", "-", goal.text, "n/a"};
    const double m = mean(r.frames), p99 = percentile(r.frames, 99), e = median(empty);
    std::string rounds;
    if (r.roundMeans.size() > 1) {
        rounds = "median of " + std::to_string(r.roundMeans.size()) + " rounds (means";
        for (size_t i = 0; i < r.roundMeans.size(); ++i)
            rounds += (i ? ", " : " ") + ms(r.roundMeans[i]);
        rounds += "): ";
    }
    return {figure,
            rounds + std::to_string(r.frames.size()) + " frames drawn at " +
                std::to_string(Screen::width()) + "x" + std::to_string(Screen::height()) +
                ": mean " + ms(m) + ", p95 " + ms(percentile(r.frames, 95)) + ", p99 " + ms(p99) +
                ", max " + ms(percentile(r.frames, 100)) + ", " +
                fmt("%.1f", 100 * shareOver(r.frames, kBudgetMs)) + " % over 16.7 ms (processor " +
                ms(r.cpuPerFrame) + " a frame over all threads, " + ms(r.mainCpuPerFrame) +
                " on the main one); render scale " + fmt("%.2f", r.minScale) + " at the least, " +
                fmt("%.2f", r.stats.renderScale) + " at the end; " +
                std::to_string(r.stats.drawCalls) + " draw calls, " +
                std::to_string(r.stats.triangles) + " triangles",
            "empty scene (a floor, not a peer): " + ms(e),
            ratio(m / e),
            goal.text,
            goal.met ? verdict(goal.met(r)) : "-"};
}

Rendered renderLevel(const std::string& scene, int level, int frames) {
    Rendered out;
    std::unique_ptr<Driver> driver = startLevel(scene, level, out.problem);
    if (!driver) return out;
    if (gRoute) {
        // To the level's end: the autopilot drives the whole route.
        out.frames.clear();
        double cpu = 0, mainCpu = 0;
        // With frames held back, a timed frame follows a drawn one, as in play: the one
        // before is drawn on the rasteriser's threads while its update runs.
        const bool paired = gFrame->hold && gEvery > 1;
        for (int i = 0; i < kRouteFrames && !levelOver(); ++i) {
            const int phase = i % gEvery;
            if (paired && phase == 0) {
                driver->steer();
                World::get().frame(kFrameTime);
                continue;
            }
            if (phase != (paired ? 1 : 0)) {
                // Driven, not drawn: the drawn frames sample the whole route evenly.
                driver->steer();
                gFrame->draw = false;
                World::get().frame(kFrameTime);
                gFrame->draw = true;
                continue;
            }
            out.frames.push_back(timeFrames(1, [&] { driver->steer(); })[0]);
            out.minScale = std::min(out.minScale, gFrame->renderer.stats().renderScale);
            cpu += gCpuPerFrame;
            mainCpu += gMainCpuPerFrame;
        }
        const double n = std::max<double>(1, double(out.frames.size()));
        out.cpuPerFrame = cpu / n;
        out.mainCpuPerFrame = mainCpu / n;
        out.stats = gFrame->renderer.stats();
        return out;
    }
    // Frames go on after the level ends (its panels are drawn then): the figure is the scene's.
    out.frames = timeFrames(frames, [&] {
        driver->steer();
        out.minScale = std::min(out.minScale, gFrame->renderer.stats().renderScale);
    });
    out.cpuPerFrame = gCpuPerFrame;
    out.mainCpuPerFrame = gMainCpuPerFrame;
    out.stats = gFrame->renderer.stats();
    return out;
}

Rendered renderBuiltScene() {
    Rendered out;
    buildLevel();
    warm(kWarmUp);
    out.frames = timeFrames(kFrames);
    out.cpuPerFrame = gCpuPerFrame;
    out.mainCpuPerFrame = gMainCpuPerFrame;
    out.stats = gFrame->renderer.stats();
    return out;
}

// Rounds of one measurement, each between two empty-scene measurements (into `empty`): the
// round whose mean is the median, with every round's mean.
Rendered medianRound(const std::function<Rendered()>& measure, std::vector<double>& empty) {
    std::vector<Rendered> rounds;
    for (int i = 0; i < kRounds; ++i) {
        std::vector<double> before = emptySceneFrames();
        empty.insert(empty.end(), before.begin(), before.end());
        rounds.push_back(measure());
        // A failed round ends the measurement at once and carries its problem to the table;
        // repeating it would only cost time.
        if (!rounds.back().problem.empty()) return rounds.back();
    }
    std::vector<double> after = emptySceneFrames();
    empty.insert(empty.end(), after.begin(), after.end());
    // Positions are sorted, not the results themselves, so the means listed below stay in the
    // order in which the rounds ran.
    std::vector<size_t> order(rounds.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return mean(rounds[a].frames) < mean(rounds[b].frames); });
    // With means of 12, 19 and 11 the order is 2, 0, 1, and the middle entry picks round 0, whose
    // mean is 12.
    Rendered out = rounds[order[order.size() / 2]];
    for (const Rendered& r : rounds) out.roundMeans.push_back(mean(r.frames));
    return out;
}

// A first play: the level entered, its briefing closed at once and its route driven, on a
// machine where nothing is compiled yet (the caller empties Mesa's shader cache). The longest
// frame after GO, and how many program variants were compiled in it and in the whole drive.
constexpr int kBriefingFrames = 120;  // 2 s to read the objective
Row firstPlay(const std::string& scene, int level, int frames) {
    const std::string figure = "longest frame after GO, level " + std::to_string(level) +
                               ", first play with no shader cache, GO after 2 s (1280x720)";
    // The game comes to a level from its menus: the level is not the first scene drawn.
    if (SceneManager::exists("MainMenu")) {
        if (std::string e = SceneManager::loadNow("MainMenu"); !e.empty()) {
            std::fprintf(stderr, "render_frame: the main menu did not load: %s\n", e.c_str());
        }
    }
    warm(3);
    const auto t0 = Clock::now();
    std::string problem;
    std::unique_ptr<Driver> driver = startLevel(scene, level, problem, kBriefingFrames);
    if (!driver) return notAvailable(figure, problem, "<= 50 ms");
    const double enter = msBetween(t0, Clock::now());
    double longest = 0;
    int longestAt = 0, longestVariants = 0, variants = 0, n = 0;
    for (; n < frames && !levelOver(); ++n) {
        driver->steer();
        const auto f0 = Clock::now();
        World::get().frame(kFrameTime);
        const double ms = msBetween(f0, Clock::now());
        const int v = gFrame->renderer.stats().newVariants;
        variants += v;
        if (ms > longest) longest = ms, longestAt = n, longestVariants = v;
    }
    return {figure,
            ms(longest) + " (frame " + std::to_string(longestAt) + " of " + std::to_string(n) +
                ", " + std::to_string(longestVariants) + " programs compiled in it, " +
                std::to_string(variants) + " in the drive)",
            "entering the level (load, 2 s of briefing, 1 s of driving): " + ms(enter),
            "-",
            "<= 50 ms",
            verdict(longest <= 50)};
}

// Entering a level as the level selection does it: from the main menu, the gameplay scene
// loaded asynchronously with frames going on (the loading screen's), until the first frame
// with the briefing on screen has been presented; its GO takes the next click.
struct Entry {
    double ms = 0;       // the whole entry
    double loadMs = 0;   // until the scene was in
    double firstMs = 0;  // the level's first frame: set-up, uploads and compiles
    int variants = 0;    // programs compiled on the way
    std::string problem;
};
constexpr int kEntryFrameLimit = 3600;
Entry enterLevel(const std::string& scene, int level) {
    Entry out;
    if (std::string e = SceneManager::exists("MainMenu") ? SceneManager::loadNow("MainMenu") : "";
        !e.empty()) {
        out.problem = "the main menu did not load: " + e;
        return out;
    }
    warm(3);
    chooseLevel(level);
    const auto t0 = Clock::now();
    std::shared_ptr<AsyncOperation> op = SceneManager::loadAsync(scene);
    bool in = false;
    for (int i = 0; i < kEntryFrameLimit; ++i) {
        const auto f0 = Clock::now();
        World::get().frame(kFrameTime);
        out.variants += gFrame->renderer.stats().newVariants;
        if (op->failed()) {
            out.problem = "the level did not load";
            return out;
        }
        if (!in && op->isDone()) {
            in = true;
            out.loadMs = msBetween(t0, Clock::now());
            continue;
        }
        if (!in) continue;
        auto* dialog = World::get().findObjectOfType<game::DialogScript>();
        if (dialog && dialog->gameObject().activeInHierarchy()) {
            gFrame->renderer.presentHeld();  // on screen, not only drawn
            out.firstMs = msBetween(f0, Clock::now());
            out.ms = msBetween(t0, Clock::now());
            return out;
        }
        out.problem = "no briefing on the level's first frame";
        return out;
    }
    out.problem = "the level did not load in " + std::to_string(kEntryFrameLimit) + " frames";
    return out;
}

// A level entered twice in one process: the first time as on a first launch (the caller
// gives Mesa an empty shader cache), then again after going back to the menu, with the cache
// the first time filled. The goal is the second, what a player sees every time but the very
// first: past about 3 s between pressing a level and its briefing the wait is felt.
Row entryRow(const std::string& scene, int level) {
    const std::string figure = "entering level " + std::to_string(level) +
                               " from the main menu until the briefing's GO can be pressed, "
                               "shader cache warm (1280x720)";
    const std::string goal = "<= 3 s warm (a wait a player barely notices)";
    Entry first = enterLevel(scene, level);
    if (!first.problem.empty()) return notAvailable(figure, first.problem, goal);
    Entry again = enterLevel(scene, level);
    if (!again.problem.empty()) return notAvailable(figure, again.problem, goal);
    World::get().reset();
    auto what = [](const Entry& e) {
        return fmt("%.2f s", e.ms / 1e3) + " (loading " + fmt("%.2f s", e.loadMs / 1e3) +
               ", the level's first frame " + fmt("%.2f s", e.firstMs / 1e3) + ", " +
               std::to_string(e.variants) + " new program variants drawn)";
    };
    return {figure,
            what(again),
            "first launch, empty shader cache: " + what(first),
            ratio(again.ms / first.ms),
            goal,
            verdict(again.ms <= 3000)};
}

// A night town of n x n blocks on a flat ground, each block a pavement on its street square,
// eight buildings (with colliders, as the game's have), a lamp at each corner and two trees;
// the fog hides all beyond ~100 m, so from the middle street a bigger town shows the same.
constexpr float kBlockPitch = 48.0f;
void buildTown(int n) {
    World::get().reset();
    RenderSettings::reset();
    RenderSettings::setSkybox("sky_night");
    RenderSettings::setCustomReflection("cube_night");
    RenderSettings::setFog(true);
    RenderSettings::setFogDensity(0.02f);
    RenderSettings::setSunColor({0.16f, 0.2f, 0.32f, 1});
    RenderSettings::setSunDirection({0.3f, -0.6f, -0.5f});
    RenderSettings::setAmbientLight({0.10f, 0.12f, 0.2f, 1});
    Rng rng;
    const char* facades[] = {"building_ochre", "building_grey", "building_brick", "building_white"};
    const float half = kBlockPitch * float(n) * 0.5f;
    for (int bz = 0; bz < n; ++bz) {
        for (int bx = 0; bx < n; ++bx) {
            GameObject* block = World::get().createObject("Block");
            block->transform().setPosition(
                {-half + (bx + 0.5f) * kBlockPitch, 0, -half + (bz + 0.5f) * kBlockPitch});
            part(block, "Street", "box", {0, -0.05f, 0}, {"asphalt"},
                 {kBlockPitch, 0.1f, kBlockPitch});
            part(block, "Pavement", "box", {0, 0.08f, 0}, {"pavement"}, {36, 0.16f, 36});
            for (int i = 0; i < 8; ++i) {
                // Two along each side, facing the streets.
                const int side = i / 2;
                const float along = (i % 2) ? 7.5f : -7.5f, h = rng.range(8, 24);
                const Vec3 at = side == 0   ? Vec3{along, 0, -11}
                                : side == 1 ? Vec3{along, 0, 11}
                                : side == 2 ? Vec3{-11, 0, along}
                                            : Vec3{11, 0, along};
                GameObject* b = part(block, "Building", "box", {at.x, h * 0.5f, at.z},
                                     {facades[(i + bx + bz) % 4]}, {13, h, 12});
                b->addComponent<BoxCollider>();
            }
            for (int i = 0; i < 4; ++i) {
                const float x = (i % 2) ? 17.0f : -17.0f, z = (i / 2) ? 17.0f : -17.0f;
                streetLamp(block, {x, 0, z}, 1.4f);
            }
            for (float x : {-4.0f, 4.0f}) {
                GameObject* tree = World::get().createObject("Tree", block);
                tree->transform().setLocalPosition({x, 0, 0});
                auto* trunk = part(tree, "Trunk", "cylinder", {0, 1.2f, 0}, {"bark"});
                trunk->getComponent<MeshRenderer>()->radius = 0.25f;
                trunk->getComponent<MeshRenderer>()->height = 2.4f;
                auto* crown = part(tree, "Crown", "sphere", {0, 3.6f, 0}, {"leaves"});
                crown->getComponent<MeshRenderer>()->radius = 1.8f;
            }
        }
    }
    GameObject* cam = World::get().createObject("Camera");
    cam->transform().setPosition({0, 3, -30});
    cam->transform().setEulerAngles({8, 0, 0});
    auto& c = cam->addComponent<Camera>();
    c.farClipPlane = 600;
}

// The town of n x n blocks while the camera drives 24 m up the middle street.
Rendered renderTown(int n) {
    Rendered out;
    buildTown(n);
    warm(kWarmUp);
    Transform& cam = Camera::main()->transform();
    out.frames = timeFrames(kFrames, [&] { cam.translate({0, 0, 0.1f}, Space::World); });
    out.cpuPerFrame = gCpuPerFrame;
    out.mainCpuPerFrame = gMainCpuPerFrame;
    out.stats = gFrame->renderer.stats();
    return out;
}

// Rounds of the small and the big town in turn; each side's median main-thread time. More
// rounds than a level's: the two differ by a fraction of a millisecond on a shared machine.
constexpr int kTownRounds = 5;
Row townRow() {
    std::vector<double> small, big;
    Rendered s, b;
    for (int i = 0; i < kTownRounds; ++i) {
        s = renderTown(8);
        small.push_back(s.mainCpuPerFrame);
        b = renderTown(16);
        big.push_back(b.mainCpuPerFrame);
    }
    World::get().reset();
    auto what = [](const Rendered& r, double mainMs) {
        return ms(mainMs) + " on the main thread a frame (wall mean " + ms(mean(r.frames)) + ", " +
               std::to_string(r.stats.drawCalls) + " draw calls, " +
               std::to_string(r.stats.triangles) + " triangles)";
    };
    const double ms4 = median(big), ms1 = median(small);
    return {"main thread, town of 16x16 blocks against 8x8, night, same street (" +
                std::to_string(gWidth) + "x" + std::to_string(gHeight) + ", median of " +
                std::to_string(kTownRounds) + " rounds of " + std::to_string(kFrames) + " frames)",
            what(b, ms4),
            "8x8 blocks: " + what(s, ms1),
            ratio(ms4 / ms1),
            "ratio <= 1.25",
            verdict(ms4 <= 1.25 * ms1)};
}

// What drawing smaller costs by itself: the scene's own target, the filtered copy up to the
// window and the window's depth cleared for the 2D layer, in an empty scene where the pixels
// saved are next to none. The automatic mode can only gain where a smaller scene saves more.
Row scaledPathRow() {
    const RenderScaleChoice chosen = RenderScale::choice();
    auto at = [](float scale) {
        RenderScale::setChoice({false, scale});
        std::vector<double> all;
        for (int i = 0; i < 3; ++i) {
            const std::vector<double> f = emptySceneFrames();
            all.insert(all.end(), f.begin(), f.end());
        }
        return median(all);
    };
    const double full = at(1.0f), scaled = at(0.7f), half = at(0.5f);
    RenderScale::setChoice(chosen);
    World::get().reset();
    return {"the scaled path alone: an empty scene drawn at 0.7 and 0.5 of " +
                std::to_string(gWidth) + "x" + std::to_string(gHeight) +
                " and copied up, median frame",
            "0.7: " + ms(scaled) + ", 0.5: " + ms(half),
            "full size, no copy: " + ms(full),
            ratio(scaled / full),
            "-",
            "-"};
}

void parseLevels(const char* text, int& first, int& last) {
    // Numbers that are not given keep the caller's values: "3-5" gives 3 to 5, while "4" sets only
    // the first and leaves main's last of 10. "8-3" becomes level 8 alone.
    std::sscanf(text, "%d-%d", &first, &last);
    if (last < first) last = first;
}

}  // namespace

int main(int argc, char** argv) {
    std::string shot;
    int first = 1, last = 10, memoryLevel = 0, shotLevel = 0, firstPlayLevel = 0, enter = 0;
    bool town = false;
    double shotSeconds = 2;
    RenderScaleChoice scaleChoice{false, 1.0f};  // the full size unless asked
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--screenshot=", 13) == 0) {
            shot = argv[i] + 13;
        } else if (std::strncmp(argv[i], "--look=", 7) == 0) {
            gLook = argv[i] + 7;
        } else if (std::strncmp(argv[i], "--level=", 8) == 0) {
            shotLevel = std::atoi(argv[i] + 8);
        } else if (std::strncmp(argv[i], "--seconds=", 10) == 0) {
            shotSeconds = std::atof(argv[i] + 10);
        } else if (std::strcmp(argv[i], "--levels") == 0 && i + 1 < argc) {
            parseLevels(argv[++i], first, last);
        } else if (std::strncmp(argv[i], "--size=", 7) == 0) {
            std::sscanf(argv[i] + 7, "%dx%d", &gWidth, &gHeight);
        } else if (std::strcmp(argv[i], "--route") == 0) {
            gRoute = true;
        } else if (std::strcmp(argv[i], "--show-at-once") == 0) {
            gShowAtOnce = true;
        } else if (std::strncmp(argv[i], "--every=", 8) == 0) {
            gEvery = std::max(1, std::atoi(argv[i] + 8));
        } else if (std::strncmp(argv[i], "--render-scale=", 15) == 0) {
            if (auto c = RenderScale::parse(argv[i] + 15)) {
                scaleChoice = *c;
            } else {
                std::fprintf(stderr, "--render-scale: expected auto or 0.5 to 1\n");
                return 2;
            }
        } else if (std::strcmp(argv[i], "--first-play") == 0 && i + 1 < argc) {
            firstPlayLevel = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--enter") == 0 && i + 1 < argc) {
            enter = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--memory-level") == 0 && i + 1 < argc) {
            memoryLevel = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--town") == 0) {
            town = true;
        }
    }
    RenderScale::setChoice(scaleChoice);
    registerEngineTypes();
    game::registerGameTypes();
    Prefs::openInMemory();
    Log::setEcho(std::getenv("MUD_BENCH_LOG") != nullptr);
    if (!openWindow()) {
        printHeader();
        print(notAvailable("rendered frame, 1280x720, software renderer",
                           "an offscreen GL window (SDL_VIDEODRIVER=offscreen)",
                           "mean <= 16.7 ms, p99 <= 25 ms"));
        return shot.empty() ? 0 : 1;
    }
    if (!shot.empty() && shotLevel > 0) {
        std::string problem;
        std::unique_ptr<Driver> driver = startLevel(levelScene().name, shotLevel, problem);
        if (!driver) {
            std::fprintf(stderr, "level %d: %s\n", shotLevel, problem.c_str());
            return 1;
        }
        for (int i = 0; i < int(shotSeconds / kFrameTime); ++i) {
            driver->steer();
            World::get().frame(kFrameTime);
        }
        mud::captureScreenshot(shot);
        warm(1);
        return gFrame->renderer.failedScreenshots() == 0 ? 0 : 1;
    }
    if (!shot.empty()) {
        buildLevel();
        warm(30);
        mud::captureScreenshot(shot);
        warm(1);
        return gFrame->renderer.failedScreenshots() == 0 ? 0 : 1;
    }

    const LevelScene scene = levelScene();
    const std::string label = scene.label.empty() ? "" : ", " + scene.label;
    printHeader();
    if (town) {
        print(townRow());
        return 0;
    }
    if (firstPlayLevel > 0) {
        print(firstPlay(scene.name, firstPlayLevel, 3600));
        return 0;
    }
    if (enter > 0) {
        print(entryRow(scene.name, enter));
        return 0;
    }
    if (memoryLevel > 0) {
        // As a player gets there: the main menu and the showroom first, 3 s each.
        std::string path;
        for (const char* menu : {"MainMenu", "CharacterSelection"}) {
            if (!SceneManager::exists(menu) || !SceneManager::loadNow(menu).empty()) continue;
            warm(180);
            path += std::string(menu) + " -> ";
        }
        Rendered r = renderLevel(scene.name, memoryLevel, 300);
        print({"peak resident memory, windowed, " + path + "level " + std::to_string(memoryLevel) +
                   label + " (5 s rendered at 1280x720)",
               r.problem.empty() ? megabytes(ownPeakMB()) : "n/a (" + r.problem + ")", "-", "-",
               "<= 200 MB", r.problem.empty() ? verdict(ownPeakMB() <= 200) : "n/a"});
        return 0;
    }
    const std::string size = std::to_string(gWidth) + "x" + std::to_string(gHeight);
    const std::string route = gEvery > 1 ? ", whole route, 1 frame in " + std::to_string(gEvery) +
                                               " timed" + (gShowAtOnce ? "" : " after a drawn one")
                                         : ", whole route";
    const std::string how = size +
                            (RenderScale::choice().automatic ? ", automatic render scale" : "") +
                            (gRoute ? route : ", " + std::to_string(kFrames) + " frames") +
                            (gShowAtOnce ? ", each shown at once" : "") + label;
    for (int level = first; level <= last; ++level) {
        std::vector<double> empty;
        Rendered r =
            gRoute ? renderLevel(scene.name, level, 0)
                   : medianRound([&] { return renderLevel(scene.name, level, kFrames); }, empty);
        if (gRoute) empty = emptySceneFrames();
        print(row("rendered frame, level " + std::to_string(level) + " (" + how + ")", r, empty));
    }
    if (gRoute && RenderScale::choice().automatic) print(scaledPathRow());
    if (gRoute || gWidth != 1280 || RenderScale::choice().automatic) return 0;
    std::vector<double> empty;
    Rendered built = medianRound(renderBuiltScene, empty);
    print(row("rendered frame, level-sized scene built in code, " + gLook + " (" + size + ")",
              built, empty));
    World::get().reset();
    return 0;
}
