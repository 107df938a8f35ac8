/*
 * Holds the scene's look in one shared Settings object that the static getters and setters read
 * and write. Setters take effect at once and do their own range checks, and reset puts back the
 * defaults in one assignment.
 */
#include "engine/render/render_settings.h"

namespace mud {
namespace {

struct Settings {
    std::string skybox = "sky_day";
    std::string reflection;
    bool fog = false;
    Color fogColor{0.72f, 0.80f, 0.86f, 1};
    // Kept apart from the colour, so that any colour, even the default one, can be set explicitly.
    bool fogColorSet = false;
    float fogDensity = 0.006f;
    Color ambient{0.42f, 0.44f, 0.48f, 1};
    Vec3 sunDirection = Vec3(-0.4f, -0.8f, 0.45f).normalized();
    Color sunColor{1.0f, 0.96f, 0.88f, 1};
};

// Built on first use, so it is ready even when called during static initialisation.
Settings& settings() {
    static Settings s;
    return s;
}

}  // namespace

const std::string& RenderSettings::skybox() {
    return settings().skybox;
}
void RenderSettings::setSkybox(std::string name) {
    settings().skybox = std::move(name);
}
const std::string& RenderSettings::customReflection() {
    return settings().reflection;
}
void RenderSettings::setCustomReflection(std::string name) {
    settings().reflection = std::move(name);
}
bool RenderSettings::fog() {
    return settings().fog;
}
void RenderSettings::setFog(bool on) {
    settings().fog = on;
}
Color RenderSettings::fogColor() {
    return settings().fogColor;
}
void RenderSettings::setFogColor(Color c) {
    settings().fogColor = c;
    settings().fogColorSet = true;
}
bool RenderSettings::fogColorFollowsSky() {
    return !settings().fogColorSet;
}
float RenderSettings::fogDensity() {
    return settings().fogDensity;
}
void RenderSettings::setFogDensity(float d) {
    // A negative density becomes 0.
    settings().fogDensity = d < 0 ? 0 : d;
}
Color RenderSettings::ambientLight() {
    return settings().ambient;
}
void RenderSettings::setAmbientLight(Color c) {
    settings().ambient = c;
}
Vec3 RenderSettings::sunDirection() {
    return settings().sunDirection;
}
void RenderSettings::setSunDirection(Vec3 d) {
    // A zero vector has no direction, so the previous one stays. Others are stored at unit length:
    // (0, -2, 0) becomes (0, -1, 0).
    if (d.sqrLength() > 0) settings().sunDirection = d.normalized();
}
Color RenderSettings::sunColor() {
    return settings().sunColor;
}
void RenderSettings::setSunColor(Color c) {
    settings().sunColor = c;
}
void RenderSettings::reset() {
    // Replacing the whole object also clears fogColorSet, so fog follows the sky again.
    settings() = Settings{};
}

}  // namespace mud
