#include "engine/render/day_night_cycle.h"

#include <cmath>

#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

namespace mud {

namespace {

constexpr float kSunrise = 0.15f;
constexpr float kNoon = 0.5f;
constexpr float kSunset = 0.78f;
constexpr float kSunPathTilt = 30.0f * kDeg2Rad;  // the path leans south, so noon is not overhead

constexpr Color kNoonLight{1.0f, 0.96f, 0.9f};
constexpr Color kLowSunLight{1.0f, 0.55f, 0.25f};
constexpr Color kMoonLight{0.55f, 0.65f, 0.9f};
constexpr float kSunIntensity = 1.1f;
constexpr float kMoonIntensity = 0.2f;
constexpr Color kDayAmbient{0.45f, 0.5f, 0.55f};
constexpr Color kDuskAmbient{0.35f, 0.25f, 0.25f};
constexpr Color kNightAmbient{0.06f, 0.08f, 0.16f};

float smoothstep(float a, float b, float x) {
    float t = clampf((x - a) / (b - a), 0, 1);
    return t * t * (3 - 2 * t);
}

float wrapped(float t) {
    return std::isfinite(t) ? repeat(t, 1.0f) : kNoon;
}

// The sun's angle along its path: 0 at sunrise, pi at sunset, on round through the night.
float sunAngle(float t) {
    t = wrapped(t);
    if (t >= kSunrise && t <= kNoon) return kPi * 0.5f * (t - kSunrise) / (kNoon - kSunrise);
    if (t > kNoon && t <= kSunset) return kPi * (0.5f + 0.5f * (t - kNoon) / (kSunset - kNoon));
    float night = 1 - kSunset + kSunrise;
    return kPi * (1 + repeat(t - kSunset, 1.0f) / night);
}

// Unit vector towards the sun: rises in the east (+x), sets in the west, leaning south (-z).
Vec3 sunVector(float t) {
    float a = sunAngle(t);
    float s = std::sin(a);
    return Vec3{std::cos(a), s * std::cos(kSunPathTilt), -s * std::sin(kSunPathTilt)}.normalized();
}

}  // namespace

void DayNightCycle::describe(Schema<DayNightCycle>& s) {
    s.field("currentTime", &DayNightCycle::currentTime);
    s.field("secondsPerDay", &DayNightCycle::secondsPerDay);
}

const DayNightCycle* DayNightCycle::current() {
    for (const DayNightCycle* c : World::get().findObjectsOfType<DayNightCycle>()) {
        if (c->isActiveAndEnabled()) return c;
    }
    return nullptr;
}

float DayNightCycle::sunElevation() const {
    return sunVector(currentTime).y;
}

Vec3 DayNightCycle::sunDirection() const {
    Vec3 sun = sunVector(currentTime);
    return sun.y >= 0 ? sun : -sun;  // the moon stands opposite
}

Color DayNightCycle::sunColor() const {
    float e = sunElevation();
    if (e < 0) return kMoonLight;
    return lerp(kLowSunLight, kNoonLight, smoothstep(0.0f, 0.35f, e));
}

// Both lights fade out at the horizon, so the switch from sun to moon does not jump.
float DayNightCycle::sunIntensity() const {
    float e = sunElevation();
    if (e >= 0) return kSunIntensity * smoothstep(0.0f, 0.3f, e);
    return kMoonIntensity * smoothstep(0.0f, 0.2f, -e);
}

Color DayNightCycle::ambientColor() const {
    float e = sunElevation();
    Color day = lerp(kDuskAmbient, kDayAmbient, smoothstep(0.0f, 0.3f, e));
    return lerp(kNightAmbient, day, smoothstep(-0.08f, 0.12f, e));
}

void DayNightCycle::update() {
    if (secondsPerDay > 0) currentTime = wrapped(currentTime + Time::deltaTime() / secondsPerDay);
}

}  // namespace mud
