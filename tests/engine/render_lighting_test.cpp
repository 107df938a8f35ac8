/*
 * Checks the light of a day and the camera's fade against a running scene. The day-night tests
 * write currentTime by hand and read the sun's direction, strength and colours straight back, and
 * only the midnight case lets the clock move the time. The fade test goes through CameraFade's
 * static functions, which share one overlay, and steps the fixture's clock to watch its amount
 * move.
 */
#include <cmath>

#include "engine/render/camera_fade.h"
#include "engine/render/day_night_cycle.h"
#include "physics_fixture.h"

namespace mud::test {
namespace {

using Lighting = PhysicsScene;

float brightness(Color c) {
    return (c.r + c.g + c.b) / 3;
}

TEST_F(Lighting, TheTimeOfDayPlacesAndTintsTheSun) {
    auto& cycle = object("DayNight", {})->addComponent<DayNightCycle>();
    EXPECT_EQ(DayNightCycle::current(), &cycle);
    struct Case {
        float time;
        bool night;
        float minIntensity, maxIntensity;
    };
    // The scene data's times: day 0.55 and 0.59, evening 0.2, night 0.8, 0.9, 0.09.
    const Case cases[] = {
        {0.5f, false, 1.0f, 1.2f},   {0.55f, false, 1.0f, 1.2f}, {0.59f, false, 0.9f, 1.2f},
        {0.2f, false, 0.3f, 0.9f},   {0.8f, true, 0.05f, 0.2f},  {0.9f, true, 0.15f, 0.21f},
        {0.09f, true, 0.15f, 0.21f}, {0.0f, true, 0.15f, 0.21f}, {1.0f, true, 0.15f, 0.21f},
    };
    for (const Case& c : cases) {
        cycle.currentTime = c.time;
        EXPECT_EQ(cycle.isNight(), c.night) << c.time;
        EXPECT_GE(cycle.sunIntensity(), c.minIntensity) << c.time;
        EXPECT_LE(cycle.sunIntensity(), c.maxIntensity) << c.time;
        EXPECT_NEAR(cycle.sunDirection().length(), 1, 1e-4f) << c.time;
        EXPECT_GT(cycle.sunDirection().y, -1e-4f) << c.time;  // the light always comes from above
    }
    cycle.currentTime = 0.5f;
    // Noon's values are kept in locals because the getters answer for whatever currentTime holds
    // when they are called.
    float noonElevation = cycle.sunElevation();
    Color noonAmbient = cycle.ambientColor();
    cycle.currentTime = 0.2f;
    EXPECT_LT(cycle.sunElevation(), noonElevation);
    EXPECT_GT(cycle.sunDirection().x, 0.5f);                   // morning sun in the east
    EXPECT_LT(cycle.sunColor().b, cycle.sunColor().r * 0.8f);  // warm
    cycle.currentTime = 0.9f;
    EXPECT_LT(brightness(cycle.ambientColor()), brightness(noonAmbient) * 0.3f);
    EXPECT_GT(cycle.sunColor().b, cycle.sunColor().r);  // cool moonlight
}

TEST_F(Lighting, TheLightChangesSmoothlyThroughTheDay) {
    auto& cycle = object("DayNight", {})->addComponent<DayNightCycle>();
    cycle.currentTime = 0;
    float lastIntensity = cycle.sunIntensity();
    Vec3 lastDir = cycle.sunDirection();
    for (int i = 1; i <= 1000; ++i) {
        cycle.currentTime = i / 1000.0f;
        // A thousand steps cover the day, so each moves the time by 0.001, and the strength must
        // change by less than 0.03 in each.
        ASSERT_LT(std::fabs(cycle.sunIntensity() - lastIntensity), 0.03f) << cycle.currentTime;
        // The light may switch from sun to moon only while both are dark.
        if (dot(cycle.sunDirection(), lastDir) < 0.99f) {
            // A dot product under 0.99 means the direction turned by more than about 8 degrees in
            // one step.
            ASSERT_LT(cycle.sunIntensity(), 0.02f) << cycle.currentTime;
        }
        lastIntensity = cycle.sunIntensity();
        lastDir = cycle.sunDirection();
    }
    cycle.secondsPerDay = 10;
    cycle.currentTime = 0.95f;
    // A tenth of a day passes in this second: 0.95 + 0.1 = 1.05, which must come back as 0.05.
    seconds(1);
    EXPECT_NEAR(cycle.currentTime, 0.05f, 1e-3f);  // wraps round midnight
}

TEST_F(Lighting, TheFadeIsOneOverlayThatFadesOnTheGameClock) {
    EXPECT_EQ(CameraFade::current(), nullptr);
    CameraFade::fadeTo(1, 1.5f);
    CameraFade* fade = CameraFade::current();
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(&CameraFade::overlay(), fade);  // not a second one
    seconds(0.75f);
    EXPECT_NEAR(fade->amount(), 0.5f, 0.02f);
    EXPECT_NEAR(fade->overlayColor().a, 0.5f, 0.02f);
    Time::setTimeScale(0);
    // Frames still run at time scale 0, but the fade must not move with them.
    frames(30);
    EXPECT_NEAR(fade->amount(), 0.5f, 0.02f);
    Time::setTimeScale(1);
    // 0.75 seconds were left, so 0.8 runs past the end and the amount must land on exactly 1.
    seconds(0.8f);
    EXPECT_EQ(fade->amount(), 1);
    EXPECT_FALSE(fade->isFading());

    CameraFade::fadeTo(0, 0.8f);  // back from where it stands
    seconds(0.4f);
    EXPECT_NEAR(fade->amount(), 0.5f, 0.03f);
    // A duration of 0 takes effect inside the call: no frame runs before the amount is read.
    CameraFade::fadeTo(0.3f, 0);
    EXPECT_EQ(fade->amount(), 0.3f);
    CameraFade::fadeTo(7, 0);
    EXPECT_EQ(fade->amount(), 1);  // amounts are clamped

    World::get().reset();  // the overlay goes with its scene
    EXPECT_EQ(CameraFade::current(), nullptr);
}

}  // namespace
}  // namespace mud::test
