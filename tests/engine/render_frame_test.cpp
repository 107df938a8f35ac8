#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/particle_system.h"
#include "engine/physics/terrain_collider.h"
#include "engine/render/camera.h"
#include "engine/render/camera_fade.h"
#include "engine/render/day_night_cycle.h"
#include "engine/render/light.h"
#include "engine/render/line_renderer.h"
#include "engine/render/material_library.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_quality.h"
#include "engine/render/render_settings.h"
#include "engine/ui/widgets.h"
#include "render_window.h"

namespace mud::test {
namespace {

class RenderFrame : public ::testing::Test {
protected:
    void SetUp() override {
        if (!RenderWindow::get().ok()) GTEST_SKIP() << "no GL window here";
        RenderWindow::get().attach();
    }
    void TearDown() override {
        if (RenderWindow::get().ok()) RenderWindow::get().detach();
    }
    RenderWindow& w() { return RenderWindow::get(); }

    // A camera at the origin looking along +z, clearing to black: a blank page for one effect.
    Camera& camera(Color clear = {0, 0, 0, 1}) {
        GameObject* o = World::get().createObject("Camera");
        auto& c = o->addComponent<Camera>();
        c.clearFlags = Camera::Clear::SolidColor;
        c.backgroundColor = clear;
        return c;
    }
    MeshRenderer& object(const char* name, const char* mesh, Vec3 at,
                         std::vector<std::string> mats = {}) {
        GameObject* o = World::get().createObject(name);
        o->transform().setPosition(at);
        auto& r = o->addComponent<MeshRenderer>();
        r.mesh = mesh;
        r.materials = std::move(mats);
        return r;
    }
    Color centre() { return w().shot().at(640, 360); }
};

TEST_F(RenderFrame, FixtureSceneShowsSkyBoxGroundAndButtonLabel) {
    ASSERT_EQ(w().load("RenderBasics"), "");
    w().frames(3);
    ScreenshotImage img = w().shot();
    ASSERT_EQ(img.width, 1280);
    ASSERT_EQ(img.height, 720);

    std::set<int> colours;
    for (int y = 0; y < img.height; y += 37) {
        for (int x = 0; x < img.width; x += 41) {
            Color c = img.at(x, y);
            colours.insert(int(c.r * 15) * 256 + int(c.g * 15) * 16 + int(c.b * 15));
        }
    }
    EXPECT_GT(colours.size(), 8u) << "the frame is nearly one colour";

    Color sky = img.at(640, 20);
    EXPECT_GT(sky.b, sky.r + 0.1f) << "top centre should be sky blue";

    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    Vec3 box = cam->worldToScreenPoint({0, 1, 0});
    Color boxColour = img.at(int(box.x), int(box.y));
    EXPECT_GT(boxColour.r, boxColour.g + 0.2f) << "the box should show red at its centre";

    Color ground = img.at(100, 700);
    EXPECT_GT(ground.g, ground.b + 0.1f) << "bottom left should be grass";

    GameObject* play = World::get().find("Canvas/Play");
    ASSERT_NE(play, nullptr);
    Rect r = screenRectOf(*play);
    int labelPixels = 0;
    for (int y = int(r.y); y < int(r.y + r.h); ++y) {
        for (int x = int(r.x); x < int(r.x + r.w); ++x) {
            if (near(img.at(x, y), {1, 0.85f, 0.1f}, 0.15f)) ++labelPixels;
        }
    }
    EXPECT_GT(labelPixels, 150) << "the button's label should be drawn in its colour";
    EXPECT_GT(w().renderer().stats().drawCalls, 0);
}

// The first scene of a run draws with fewer mesh variants (every one is a compile before the
// first frame); after a scene change each run gets its own. Both must draw the same picture.
TEST_F(RenderFrame, TheStartSceneDrawsWhatItsOwnVariantsDrawAfterASceneChange) {
    ASSERT_EQ(w().load("SharedVariants"), "");
    const ScreenshotImage start = w().shot("start");
    ASSERT_EQ(w().load("SharedVariants"), "");
    const ScreenshotImage later = w().shot("later");
    ASSERT_EQ(start.rgb.size(), later.rgb.size());
    ASSERT_FALSE(start.rgb.empty());

    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    auto at = [&](const ScreenshotImage& img, Vec3 p) {
        const Vec3 s = cam->worldToScreenPoint(p);
        return img.at(int(s.x), int(s.y));
    };
    // Each object shows, in its own colour, so an empty picture cannot pass.
    const Color paint = at(start, {-3, 1, -1}), clay = at(start, {0, 1, -1}),
                crate = at(start, {3, 1, -1});
    EXPECT_GT(paint.r, paint.g + 0.2f);
    EXPECT_FALSE(near(clay, paint, 0.1f));
    EXPECT_FALSE(near(crate, clay, 0.02f));

    int differing = 0;
    for (size_t i = 0; i < start.rgb.size(); ++i) {
        if (std::abs(int(start.rgb[i]) - int(later.rgb[i])) > 1) ++differing;
    }
    EXPECT_EQ(differing, 0);
}

TEST_F(RenderFrame, OnlyTheMainCameraDrawsAndItsClearColourFillsAnEmptyView) {
    Camera& low = camera({1, 0, 0, 1});
    Camera& high = camera({0, 0, 1, 1});
    high.depth = 2;
    w().frames(1);
    EXPECT_TRUE(near(centre(), {0, 0, 1}, 0.02f));
    high.gameObject().setActive(false);
    w().frames(1);
    EXPECT_TRUE(near(centre(), {1, 0, 0}, 0.02f));
    low.setEnabled(false);
    w().frames(1);
    Color none = centre();
    EXPECT_LT(none.r + none.g + none.b, 0.4f) << "no camera: a dark frame";
}

TEST_F(RenderFrame, PointAndSpotLightsLightOnlyWhileTheirObjectIsActive) {
    MaterialLibrary::get().define(Material{.name = "white", .color = {1, 1, 1, 1}});
    RenderSettings::setAmbientLight({0, 0, 0, 1});
    RenderSettings::setSunColor({0, 0, 0, 1});
    camera().transform().setPosition({0, 0, -5});
    MeshRenderer& wall = object("Wall", "box", {0, 0, 5}, {"white"});
    wall.size = {20, 20, 1};
    struct Case {
        Light::Type type;
        Vec3 at;
        Vec3 euler;
    };
    const Case cases[] = {{Light::Type::Point, {0, 0, 3}, {0, 0, 0}},
                          {Light::Type::Spot, {0, 0, -2}, {0, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        GameObject* lamp = World::get().createObject("Lamp");
        lamp->transform().setPosition(c.at);
        lamp->transform().setEulerAngles(c.euler);
        auto& l = lamp->addComponent<Light>();
        l.type = c.type;
        l.color = {1, 0.5f, 0.2f, 1};
        l.range = 12;
        l.halo = false;
        w().frames(1);
        Color lit = centre();
        EXPECT_GT(lit.r, 0.3f);
        EXPECT_GT(lit.r, lit.b * 2) << "the lamp's colour";
        lamp->setActive(false);
        w().frames(1);
        EXPECT_LT(centre().r, 0.05f) << "off with its object";
        destroy(lamp);
    }
}

// The graphics quality choice: fewer lamps light a frame on a lower quality (the nearest
// ones), and each lamp that does lights as before.
TEST_F(RenderFrame, ALowerQualityLightsAFrameWithFewerLamps) {
    MaterialLibrary::get().define(Material{.name = "white", .color = {1, 1, 1, 1}});
    RenderSettings::setAmbientLight({0, 0, 0, 1});
    RenderSettings::setSunColor({0, 0, 0, 1});
    camera().transform().setPosition({0, 0, -5});
    object("Wall", "box", {0, 0, 5}, {"white"}).size = {40, 20, 1};
    for (int i = 0; i < 6; ++i) {
        GameObject* lamp = World::get().createObject("Lamp" + std::to_string(i));
        lamp->transform().setPosition({-7.5f + 3.0f * i, 0, 4});
        auto& l = lamp->addComponent<Light>();
        l.range = 1.8f;
        l.halo = false;
    }
    auto litAcross = [&] {
        w().frames(1);
        const auto shot = w().shot();
        int lit = 0;
        for (int x = 0; x < 1280; x += 4) lit += shot.at(x, 360).r > 0.2f;
        return lit;
    };
    int lit[3];
    for (auto q :
         {RenderQuality::Level::High, RenderQuality::Level::Medium, RenderQuality::Level::Low}) {
        RenderQuality::set(q);
        lit[static_cast<int>(q)] = litAcross();
    }
    RenderQuality::set(RenderQuality::Level::High);
    EXPECT_GT(lit[0], 0);
    EXPECT_NEAR(lit[0] * 3.0, lit[2] * 1.0, lit[2] * 0.25) << "two lamps of six";
    EXPECT_NEAR(lit[1] * 3.0, lit[2] * 2.0, lit[2] * 0.3) << "four lamps of six";
}

// Two point lamps close together for their reach (a car's headlights) light a wall as one lamp
// with both colours between them does, nearer the brighter; lamps far apart each light their own.
TEST_F(RenderFrame, CloseLampsLightAsTheirMergedLampAndFarOnesEachTheirOwn) {
    MaterialLibrary::get().define(Material{.name = "white", .color = {1, 1, 1, 1}});
    RenderSettings::setAmbientLight({0, 0, 0, 1});
    RenderSettings::setSunColor({0, 0, 0, 1});
    camera().transform().setPosition({0, 0, -5});
    object("Wall", "box", {0, 0, 5}, {"white"}).size = {40, 20, 1};
    auto lamp = [](const char* name, Vec3 at, Color color) {
        GameObject* o = World::get().createObject(name);
        o->transform().setPosition(at);
        auto& l = o->addComponent<Light>();
        l.color = color;
        l.range = 16;
        l.halo = false;
        return o;
    };
    auto picture = [&] {
        w().frames(1);
        const auto shot = w().shot();
        std::vector<Color> px;
        for (int x : {320, 640, 960}) {
            for (int y : {200, 360, 520}) px.push_back(shot.at(x, y));
        }
        return px;
    };
    struct Case {
        float span;
        bool merged;
    };
    for (const Case& c : {Case{1.2f, true}, Case{8.0f, false}}) {
        SCOPED_TRACE(c.span);
        // Red at twice blue's light: the pair's lamp sits a third of the way from red.
        GameObject* a = lamp("Left", {-c.span / 2, 0, -1}, {0.3f, 0, 0.1f, 1});
        GameObject* b = lamp("Right", {c.span / 2, 0, -1}, {0, 0, 0.2f, 1});
        const auto pair = picture();
        destroy(a);
        destroy(b);
        GameObject* one = lamp("One", {-c.span / 6, 0, -1}, {0.3f, 0, 0.3f, 1});
        const auto single = picture();
        destroy(one);
        float most = 0;
        for (size_t i = 0; i < pair.size(); ++i) {
            most = std::max(
                {most, std::abs(pair[i].r - single[i].r), std::abs(pair[i].b - single[i].b)});
        }
        EXPECT_GT(pair[4].r, 0.1f) << "the wall is lit";
        if (c.merged) {
            EXPECT_LT(most, 0.02f);
        } else {
            EXPECT_GT(most, 0.05f) << "each lamp lights the wall in front of it";
        }
    }
}

// Boxes of different materials that one program draws go in one draw, each in its own
// colour and glow; a tint and a see-through box keep theirs too.
TEST_F(RenderFrame, BoxesOfManyMaterialsShareADrawAndEachKeepsItsOwnLook) {
    auto& lib = MaterialLibrary::get();
    // Below 0.75 a colour is drawn as it is (brighter ones are eased off, not clipped).
    lib.define(Material{.name = "flat_red", .color = {0.6f, 0, 0, 1}, .unlit = true});
    lib.define(Material{.name = "flat_green", .color = {0, 0.6f, 0, 1}, .unlit = true});
    lib.define(Material{
        .name = "glow", .color = {0, 0, 0, 1}, .emission = {0, 0, 0.6f, 1}, .unlit = true});
    lib.define(Material{.name = "glass", .color = {0.6f, 0.6f, 0.6f, 0.5f}, .unlit = true});
    Camera& cam = camera();
    object("Red", "box", {-3, 0, 10}, {"flat_red"});
    object("Green", "box", {0, 0, 10}, {"flat_green"});
    object("Glow", "box", {3, 0, 10}, {"glow"});
    object("Tinted", "box", {0, 2.5f, 10}, {"flat_green"}).tint = {0.5f, 0.5f, 0.5f, 1};
    object("Glass", "box", {0, -2.5f, 10}, {"glass"});
    w().frames(1);
    EXPECT_EQ(w().renderer().stats().drawCalls, 2) << "one for the solid boxes, one for glass";
    const ScreenshotImage img = w().shot();
    auto at = [&](Vec3 p) {
        const Vec3 s = cam.worldToScreenPoint(p);
        return img.at(int(s.x), int(s.y));
    };
    EXPECT_TRUE(near(at({-3, 0, 9.5f}), {0.6f, 0, 0}, 0.03f));
    EXPECT_TRUE(near(at({0, 0, 9.5f}), {0, 0.6f, 0}, 0.03f));
    EXPECT_TRUE(near(at({3, 0, 9.5f}), {0, 0, 0.6f}, 0.03f));
    EXPECT_TRUE(near(at({0, 2.5f, 9.5f}), {0, 0.3f, 0}, 0.03f));
    // See-through: darker over black than a solid box of its colour, yet there.
    const Color glass = at({0, -2.5f, 9.5f});
    EXPECT_GT(glass.r, 0.15f);
    EXPECT_LT(glass.r, 0.45f);
}

// A street lamp is dark at noon and lit from dusk on; any other lamp shines at noon too.
TEST_F(RenderFrame, AStreetLampLightsFromDuskButNotInDaylight) {
    MaterialLibrary::get().define(Material{.name = "white", .color = {1, 1, 1, 1}});
    camera().transform().setPosition({0, 0, -5});
    object("Wall", "box", {0, 0, 5}, {"white"}).size = {20, 20, 1};
    auto& cycle = World::get().createObject("Sky")->addComponent<DayNightCycle>();
    GameObject* lamp = World::get().createObject("Lamp");
    lamp->transform().setPosition({0, 0, 3});
    auto& l = lamp->addComponent<Light>();
    l.color = {1, 0.2f, 0.2f, 1};
    l.intensity = 3;
    l.range = 12;
    l.halo = false;
    // The red the lamp adds to the wall's centre.
    auto lampShare = [&](float time, bool nightOnly) {
        cycle.currentTime = time;
        l.nightOnly = nightOnly;
        lamp->setActive(false);
        w().frames(1);
        const float without = centre().r;
        lamp->setActive(true);
        w().frames(1);
        return centre().r - without;
    };
    EXPECT_GT(lampShare(0.5f, false), 0.1f) << "an ordinary lamp at noon";
    EXPECT_LT(lampShare(0.5f, true), 0.02f) << "a street lamp at noon";
    EXPECT_GT(lampShare(0.85f, true), 0.1f) << "a street lamp after sunset";
}

// Lamps in a row along a long pavement turned across the world's axes: every lamp lights its
// own stretch, whatever number of lamps the pavement's draw carries.
TEST_F(RenderFrame, EveryLampInARowLightsATurnedPatternedPavement) {
    MaterialLibrary::get().define(Material{.name = "paving",
                                           .color = {1, 1, 1, 1},
                                           .pattern = Material::Pattern::Checker,
                                           .patternColor = {0.7f, 0.7f, 0.7f, 1},
                                           .patternScale = 0.5f});
    RenderSettings::setAmbientLight({0, 0, 0, 1});
    RenderSettings::setSunColor({0, 0, 0, 1});
    Camera& cam = camera();
    cam.transform().setPosition({0, 40, 0});
    cam.transform().setEulerAngles({90, 0, 0});
    MeshRenderer& pavement = object("Pavement", "box", {0, 0, 0}, {"paving"});
    pavement.size = {4, 0.2f, 60};
    pavement.transform().setEulerAngles({0, 45, 0});
    const Vec3 along = pavement.transform().forward();
    for (int count : {3, 5, 7}) {
        SCOPED_TRACE(count);
        std::vector<GameObject*> lamps;
        for (int i = 0; i < count; ++i) {
            GameObject* o = World::get().createObject("Lamp");
            o->transform().setPosition(along * (-18.0f + 36.0f * float(i) / float(count - 1)) +
                                       Vec3{0, 2, 0});
            auto& l = o->addComponent<Light>();
            l.color = {1, 0.8f, 0.5f, 1};
            l.range = 4;
            l.halo = false;
            lamps.push_back(o);
        }
        w().frames(1);
        ScreenshotImage shot = w().shot();
        for (GameObject* o : lamps) {
            const Vec3 under = o->transform().position() - Vec3{0, 1.9f, 0};
            const Vec3 at = cam.worldToScreenPoint(under);
            EXPECT_GT(shot.at(int(at.x), int(at.y)).r, 0.2f)
                << "under the lamp at " << at.x << ", " << at.y;
            destroy(o);
        }
    }
}

// Crates of one material that different lamps reach share one draw with both lamps, and each
// still shows only its own lamp's colour; a wall that one lamp lights keeps a draw of its own
// rather than paying for the other lamp over all its pixels.
TEST_F(RenderFrame, ItemsReachedByDifferentLampsShareADrawUnlessThatLightsMuchNeedlessly) {
    MaterialLibrary::get().define(Material{.name = "white", .color = {1, 1, 1, 1}});
    RenderSettings::setAmbientLight({0, 0, 0, 1});
    RenderSettings::setSunColor({0, 0, 0, 1});
    Camera& cam = camera();
    const struct {
        Vec3 at;
        Color color;
    } lamps[] = {{{-3, 0, 8}, {1, 0, 0, 1}}, {{3, 0, 8}, {0, 1, 0, 1}}};
    for (const auto& lamp : lamps) {
        object("Crate", "box", lamp.at + Vec3{0, 0, 1.2f}, {"white"});
        GameObject* o = World::get().createObject("Lamp");
        o->transform().setPosition(lamp.at);
        auto& l = o->addComponent<Light>();
        l.color = lamp.color;
        l.range = 3;
        l.halo = false;
    }
    w().frames(1);
    EXPECT_EQ(w().renderer().stats().drawCalls, 1);
    ScreenshotImage img = w().shot();
    const Vec3 left = cam.worldToScreenPoint({-3, 0, 8.7f});
    const Vec3 right = cam.worldToScreenPoint({3, 0, 8.7f});
    const Color l = img.at(int(left.x), int(left.y)), r = img.at(int(right.x), int(right.y));
    EXPECT_GT(l.r, 0.3f);
    EXPECT_LT(l.g, 0.02f);
    EXPECT_GT(r.g, 0.3f);
    EXPECT_LT(r.r, 0.02f);

    object("Wall", "box", {-3, 0, 9.8f}, {"white"}).size = {4, 4, 0.2f};
    w().frames(1);
    EXPECT_EQ(w().renderer().stats().drawCalls, 2) << "the near wall is drawn with its own lamp";
}

// While the game stands still (a briefing), the renderer compiles the other lamp counts of
// what it has drawn, one a frame; driving on, more lamps reaching a surface compile nothing.
TEST_F(RenderFrame, WhileTheGameStandsStillOtherLampCountsAreCompiledAhead) {
    MaterialLibrary::get().define(Material{.name = "glazed_tiles",
                                           .color = {0.8f, 0.8f, 0.8f, 1},
                                           .pattern = Material::Pattern::Checker,
                                           .patternScale = 0.5f,
                                           .reflectivity = 0.4f});
    camera();
    object("Ball", "sphere", {0, 0, 10}, {"glazed_tiles"}).radius = 2;
    std::vector<Light*> lamps;
    for (int i = 0; i < 8; ++i) {
        GameObject* o = World::get().createObject("Lamp");
        o->transform().setPosition({float(i % 4) - 1.5f, float(i / 4) * 2 - 1, 7});
        auto& l = o->addComponent<Light>();
        l.range = 6;
        l.halo = false;
        l.intensity = i < 3 ? 1.0f : 0.0f;
        lamps.push_back(&l);
    }
    w().frames(1);

    Time::setTimeScale(0);
    int frames = 0;
    for (int last = -1; last != 0 && frames < 40; ++frames) {
        w().frames(1);
        last = w().renderer().stats().newVariants;
    }
    EXPECT_LT(frames, 40) << "it settles";
    Time::setTimeScale(1);
    for (int count : {1, 2, 4, 5, 6, 8}) {
        for (int i = 0; i < 8; ++i) lamps[size_t(i)]->intensity = i < count ? 1.0f : 0.0f;
        w().frames(1);
        EXPECT_EQ(w().renderer().stats().newVariants, 0) << count << " lamps";
    }
}

// A scene after the first compiles what its renderers can draw before its first frame, so
// nothing that comes into view later (a hazard, a see-through pane, lamps close together)
// compiles in play; what the scene before it compiled and it cannot draw is let go.
TEST_F(RenderFrame, ASceneAfterTheFirstCompilesWhatItCanDrawBeforeItsFirstFrame) {
    ASSERT_EQ(w().load("RenderBasics"), "");
    w().frames(2);
    ASSERT_EQ(w().load("RenderBasics"), "");
    auto& lib = MaterialLibrary::get();
    lib.define(Material{.name = "wet_tiles",
                        .color = {0.6f, 0.6f, 0.7f, 1},
                        .pattern = Material::Pattern::Checker,
                        .reflectivity = 0.5f});
    lib.define(Material{.name = "pane", .color = {0.5f, 0.7f, 0.9f, 0.4f}, .reflectivity = 0.3f});
    // Behind the camera for now.
    GameObject* later = World::get().createObject("Later");
    later->transform().setPosition({0, 1, -60});
    auto& tiles = later->addComponent<MeshRenderer>();
    tiles.mesh = "sphere";
    tiles.materials = {"wet_tiles"};
    GameObject* pane = World::get().createObject("Pane", later);
    pane->transform().setLocalPosition({0, 0, -2});
    auto& glass = pane->addComponent<MeshRenderer>();
    glass.mesh = "box";
    glass.materials = {"pane"};
    for (int i = 0; i < 2; ++i) {
        GameObject* o = World::get().createObject("Lamp", later);
        o->transform().setLocalPosition({float(i) - 0.5f, 1, -1});
        o->addComponent<Light>().range = 8;
    }
    w().frames(1);
    EXPECT_GT(w().renderer().stats().newVariants, 0);
    w().frames(1);
    later->transform().setPosition({0, 1, 8});
    for (int i = 0; i < 3; ++i) {
        w().frames(1);
        EXPECT_EQ(w().renderer().stats().newVariants, 0) << "frame " << i;
    }
}

TEST_F(RenderFrame, MaterialsChangedAtRunTimeShowEvenAfterTheObjectWasOutOfView) {
    auto& lib = MaterialLibrary::get();
    lib.define(Material{.name = "flat_red", .color = {1, 0, 0, 1}, .unlit = true});
    lib.define(Material{.name = "flat_blue", .color = {0, 0, 1, 1}, .unlit = true});
    camera();
    MeshRenderer& r = object("Crate", "box", {0, 0, 5}, {"flat_red"});
    w().frames(1);
    EXPECT_GT(centre().r, 0.8f);
    r.materials = {"flat_blue"};
    EXPECT_GT(centre().b, 0.8f) << "the next frame shows the new material";
    r.transform().setPosition({0, 0, -5});  // behind the camera
    w().frames(1);
    r.materials = {"flat_red"};
    w().frames(1);
    r.transform().setPosition({0, 0, 5});
    const Color back = centre();
    EXPECT_GT(back.r, 0.8f);
    EXPECT_LT(back.b, 0.1f);
}

TEST_F(RenderFrame, UnknownMeshesAndMaterialsDrawTheDefaultWithOneLogLine) {
    camera().transform().setPosition({0, 0, -5});
    object("Thing", "blob", {0, 0, 0}, {"chrome"});
    w().frames(4);
    Color c = centre();
    EXPECT_GT(c.r, 0.2f) << "a default grey box is drawn";
    EXPECT_NEAR(c.r, c.b, 0.05f);
    EXPECT_EQ(Log::countContaining("unknown mesh 'blob' on Thing; drawing a box"), 1u);
    EXPECT_EQ(Log::countContaining("unknown material 'chrome'"), 1u);
}

TEST_F(RenderFrame, SameMeshAndMaterialDrawAsOneInstancedCallAndHiddenOnesAreCulled) {
    camera();
    for (int i = 0; i < 100; ++i) {
        object("Crate", "box", {float(i % 10) - 5, float(i / 10) - 5, 20}).size = {0.5f, 0.5f,
                                                                                   0.5f};
    }
    for (int i = 0; i < 30; ++i) object("Behind", "sphere", {0, 0, -10.0f - i});
    w().frames(1);
    const RenderStats& s = w().renderer().stats();
    EXPECT_EQ(s.objectsDrawn, 100);
    EXPECT_EQ(s.objectsCulled, 30);
    EXPECT_EQ(s.drawCalls, 1);
    EXPECT_EQ(s.triangles, 100 * 12);
}

// Still objects out of view are skipped whole from the second frame on; each is drawn again
// once it or a parent moves, its mesh grows into view, or it is new, and a big box out of view
// still counts each of its tiles.
TEST_F(RenderFrame, WhatIsSkippedOutOfViewShowsOnceItMovesOrGrowsIntoView) {
    camera();
    GameObject* parent = World::get().createObject("Parent");
    object("Child", "box", {0, 0, -10}).gameObject().setParent(parent);
    MeshRenderer& growing = object("Growing", "box", {0, 0, -10});
    object("Street", "box", {0, -2, -200}).size = {120, 0.1f, 120};  // 3 x 3 tiles
    w().frames(2);
    EXPECT_EQ(w().renderer().stats().objectsCulled, 2 + 9);
    EXPECT_EQ(w().renderer().stats().objectsDrawn, 0);

    parent->transform().setPosition({0, 0, 30});
    growing.size = {1, 1, 40};
    growing.markMeshDirty();
    object("New", "box", {0, 0, 10});
    w().frames(1);
    EXPECT_EQ(w().renderer().stats().objectsCulled, 9);
    EXPECT_EQ(w().renderer().stats().objectsDrawn, 3);
    destroy(parent);
    w().frames(2);
    EXPECT_EQ(w().renderer().stats().objectsDrawn, 2);
}

// A building hides what stands wholly behind it, and only that: a box peeking over its roof
// or past its side, one in front and one reaching the camera stay. The facade along the street
// reaches behind the camera and still hides the yard behind it.
TEST_F(RenderFrame, WhatStandsWhollyBehindABuildingIsLeftOut) {
    MaterialLibrary::get().define(Material{.name = "red", .color = {1, 0, 0, 1}});
    camera({0, 0, 1, 1});
    object("Building", "box", {0, 0, 30}).size = {20, 20, 4};
    object("Facade", "box", {13, 0, 10}).size = {4, 20, 38};
    for (int i = 0; i < 8; ++i) object("Hidden", "box", {float(i) - 4, 0, 50});
    for (int i = 0; i < 6; ++i) object("Yard", "box", {20, 0, float(i) * 3 + 24});
    object("OverTheRoof", "box", {0, 17.5f, 50}, {"red"}).size = {3, 3, 3};
    object("PastTheSide", "box", {-19, 0, 50}, {"red"}).size = {3, 3, 3};
    object("InFront", "box", {0, 0, 12}, {"red"});
    object("AtTheCamera", "box", {0, -1, 0.5f}).size = {0.5f, 0.5f, 4};
    w().frames(1);
    const RenderStats& s = w().renderer().stats();
    EXPECT_EQ(s.objectsCulled, 8 + 6);
    EXPECT_EQ(s.objectsDrawn, 2 + 4);

    Camera& cam = *Camera::main();
    ScreenshotImage img = w().shot();
    for (Vec3 p : {Vec3{0, 18.7f, 50}, Vec3{-19.5f, 0, 50}, Vec3{0, 0, 11.5f}}) {
        const Vec3 at = cam.worldToScreenPoint(p);
        EXPECT_TRUE(near(img.at(int(at.x), int(at.y)), {1, 0, 0, 1}, 0.35f)) << p.x << ", " << p.y;
    }
}

// Something a pixel across far away is left out, unless it glows like a far tail lamp.
TEST_F(RenderFrame, ASpeckFarAwayIsLeftOutUnlessItGlows) {
    MaterialLibrary::get().define(
        Material{.name = "lamp", .color = {1, 0, 0, 1}, .emission = {1, 0, 0, 1}});
    Camera& cam = camera();
    cam.farClipPlane = 900;
    object("Near", "box", {0, 0, 20}).size = {0.2f, 0.2f, 0.2f};
    object("Far", "box", {1, 0, 300}).size = {0.2f, 0.2f, 0.2f};
    object("FarLamp", "box", {-1, 0, 300}, {"lamp"}).size = {0.2f, 0.2f, 0.2f};
    w().frames(1);
    EXPECT_EQ(w().renderer().stats().objectsCulled, 1);
    EXPECT_EQ(w().renderer().stats().objectsDrawn, 2);
}

// A collider-grid ground is drawn in pieces, coarser with distance; looking across it there is
// no gap between pieces of different detail to see the sky through, and it costs far fewer
// triangles than the whole grid.
TEST_F(RenderFrame, AFarGroundIsCoarserWithNoGapsBetweenItsPieces) {
    Camera& cam = camera({1, 0, 1, 1});
    cam.farClipPlane = 900;
    cam.transform().setPosition({300, 14, 2});
    cam.transform().setEulerAngles({4, 0, 0});
    GameObject* o = World::get().createObject("Ground");
    auto& tc = o->addComponent<TerrainCollider>();
    std::vector<float> heights;
    const int n = 257;
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            heights.push_back(6 * std::sin(i * 0.31f) * std::cos(j * 0.23f) +
                              3 * std::sin(j * 0.9f));
        }
    }
    tc.width = 600;
    tc.depth = 600;
    ASSERT_TRUE(tc.setHeights(n, n, heights));
    auto& r = o->addComponent<MeshRenderer>();
    r.mesh = "terrain";
    r.materials = {"grass"};
    w().frames(1);
    EXPECT_LT(w().renderer().stats().triangles, (n - 1) * (n - 1) * 2 / 3);

    ScreenshotImage img = w().shot();
    const Color sky{1, 0, 1, 1};
    int gaps = 0, columns = 0;
    for (int x = 0; x < 1280; x += 3) {
        int y = 719;
        while (y >= 0 && !near(img.at(x, y), sky, 0.1f)) --y;  // ground, from the bottom up
        columns += y < 700;
        for (; y >= 0; --y) gaps += !near(img.at(x, y), sky, 0.1f);  // sky above: no ground
    }
    EXPECT_GT(columns, 400) << "the sky shows above the ground's far edge";
    EXPECT_EQ(gaps, 0);
}

// A street a kilometre long looks, near the camera, like a short one of the same material
// starting at the same place: neither the fog of its far corners nor its drawing in tiles
// shows up close by. (Both start 15 m behind the camera, so their patterns line up, and the
// long one's tiles do not.)
TEST_F(RenderFrame, AHugeBoxLooksLikeASmallOneNearTheCamera) {
    MaterialLibrary::get().define(Material{.name = "tiles",
                                           .color = {0.8f, 0.3f, 0.2f, 1},
                                           .pattern = Material::Pattern::Checker,
                                           .patternColor = {0.2f, 0.3f, 0.8f, 1},
                                           .patternScale = 0.5f});
    RenderSettings::setFog(true);
    RenderSettings::setFogDensity(0.004f);
    Camera& cam = camera({0.9f, 0.9f, 0.9f, 1});
    cam.farClipPlane = 900;
    cam.transform().setPosition({0.3f, 3, 0.2f});
    cam.transform().setEulerAngles({20, 0, 0});
    ScreenshotImage small, huge;
    for (float length : {30.0f, 1210.0f}) {
        MeshRenderer& street = object("Street", "box", {0, -0.02f, length * 0.5f - 15}, {"tiles"});
        street.size = {12, 0.04f, length};
        w().frames(1);
        (length < 100 ? small : huge) = w().shot();
        street.gameObject().setActive(false);
    }
    int checked = 0;
    for (int y = 500; y < 720; y += 11) {
        for (int x = 500; x < 780; x += 23) {
            EXPECT_TRUE(near(huge.at(x, y), small.at(x, y), 0.04f)) << x << ", " << y;
            ++checked;
        }
    }
    EXPECT_GT(checked, 200);
}

// A terrain is drawn whole until a lamp reaches it, then as pieces where the lamp is: the
// picture away from the lamp stays the same, with no piece missing or drawn twice.
TEST_F(RenderFrame, ALampOnATerrainLightsItsPieceAndLeavesTheRestAsItWas) {
    Camera& cam = camera({0.9f, 0.9f, 0.9f, 1});
    cam.farClipPlane = 900;
    cam.transform().setPosition({0, 30, -190});
    cam.transform().setEulerAngles({12, 0, 0});
    MeshRenderer& land = object("Land", "terrain", {0, 0, 0}, {"grass"});
    land.size = {400, 16, 400};
    land.resolution = 80;
    land.seed = 3;
    GameObject* lampObject = World::get().createObject("Lamp");
    lampObject->transform().setPosition({0, 12, -120});
    Light& lamp = lampObject->addComponent<Light>();
    lamp.color = {1, 0.2f, 0.2f, 1};
    lamp.range = 25;
    lamp.intensity = 0;
    w().frames(1);
    ScreenshotImage dark = w().shot();
    const int wholeCalls = w().renderer().stats().drawCalls;
    lamp.intensity = 3;
    w().frames(1);
    ScreenshotImage lit = w().shot();
    EXPECT_GT(w().renderer().stats().drawCalls, wholeCalls) << "drawn in pieces where lit";

    const Vec3 at = cam.worldToScreenPoint({0, land.terrainHeight(0, -120), -120});
    const Color under = lit.at(int(at.x), int(at.y)), before = dark.at(int(at.x), int(at.y));
    EXPECT_GT(under.r, before.r + 0.2f) << "the lamp lights the ground under it";
    int same = 0, checked = 0;
    for (int y = 0; y < 720; y += 24) {
        for (int x = 0; x < 1280; x += 40) {
            if (std::abs(x - at.x) + std::abs(y - at.y) < 400) continue;
            ++checked;
            same += near(lit.at(x, y), dark.at(x, y), 0.02f);
        }
    }
    EXPECT_GT(checked, 300);
    EXPECT_EQ(same, checked) << "away from the lamp nothing changes";
}

TEST_F(RenderFrame, ALineShowsWhileItsRendererIsEnabled) {
    camera();
    GameObject* o = World::get().createObject("Shot");
    auto& line = o->addComponent<LineRenderer>();
    line.points = {{-2, 0, 5}, {2, 0, 5}};
    line.width = 0.3f;
    line.color = {0, 1, 0, 1};
    w().frames(1);
    EXPECT_TRUE(near(centre(), {0, 1, 0}, 0.05f));
    line.setEnabled(false);
    w().frames(1);
    EXPECT_TRUE(near(centre(), {0, 0, 0}, 0.05f));
}

TEST_F(RenderFrame, ParticlesFaceTheCameraAndFireAddsLightWhereSmokeCovers) {
    camera({0, 0, 1, 1});
    struct Case {
        Color colour;
        Color expect;
    };
    const Case cases[] = {{{1, 0.5f, 0.1f, 1}, {1, 0.5f, 1}},
                          {{0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour.b);
        GameObject* o = World::get().createObject("Puff");
        o->transform().setPosition({0, 0, 5});
        o->transform().setEulerAngles({0, 90, 0});  // edge-on would hide a flat quad
        auto& ps = o->addComponent<ParticleSystem>();
        ps.emissionRate = 0;
        ps.startSpeed = 0;
        ps.startSize = 3;
        ps.lifetime = 100;
        ps.startColor = ps.endColor = c.colour;
        ps.clear();
        ps.emit(1);
        w().frames(1);
        EXPECT_TRUE(near(centre(), c.expect, 0.08f));
        destroy(o);
        w().frames(1);
    }
}

TEST_F(RenderFrame, TheDayNightCycleLightsTheSceneAndTheFadeCoversEverything) {
    MaterialLibrary::get().define(Material{.name = "white", .color = {1, 1, 1, 1}});
    Camera& cam = camera();
    cam.transform().setPosition({0, 10, 0});
    cam.transform().setEulerAngles({90, 0, 0});  // looking straight down
    object("Floor", "plane", {0, 0, 0}, {"white"}).size = {50, 1, 50};
    auto& cycle = World::get().createObject("Sky")->addComponent<DayNightCycle>();
    cycle.currentTime = 0.5f;
    w().frames(1);
    float noon = centre().g;
    cycle.currentTime = 0.0f;
    w().frames(1);
    float midnight = centre().g;
    EXPECT_GT(noon, 0.7f);
    EXPECT_LT(midnight, noon * 0.4f);

    GameObject* canvas = World::get().createObject("Canvas");
    canvas->addComponent<Canvas>();
    GameObject* panel = World::get().createObject("Panel", canvas);
    panel->addComponent<Image>().color = {1, 1, 1, 1};  // the whole screen
    CameraFade::fadeTo(1, 0);
    w().frames(1);
    EXPECT_TRUE(near(centre(), {0, 0, 0}, 0.02f)) << "the fade covers the UI too";
}

}  // namespace
}  // namespace mud::test
