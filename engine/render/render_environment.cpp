/*
 * Copies a scene's look from the component's fields into the global RenderSettings when it awakes.
 * Later edits to the fields have no effect unless awake runs again.
 */
#include "engine/render/render_environment.h"

#include "engine/render/render_settings.h"

namespace mud {

void RenderEnvironment::describe(Schema<RenderEnvironment>& s) {
    s.field("skybox", &RenderEnvironment::skybox);
    s.field("reflection", &RenderEnvironment::reflection);
    s.field("fog", &RenderEnvironment::fog);
    s.field("fogColor", &RenderEnvironment::fogColor);
    s.field("fogDensity", &RenderEnvironment::fogDensity);
    s.field("ambientLight", &RenderEnvironment::ambientLight);
    s.field("sunDirection", &RenderEnvironment::sunDirection);
    s.field("sunColor", &RenderEnvironment::sunColor);
}

void RenderEnvironment::awake() {
    RenderSettings::setSkybox(skybox);
    RenderSettings::setCustomReflection(reflection);
    RenderSettings::setFog(fog);
    // Even passing the default colour on would mark the fog colour as set, and fog would stop
    // following the sky.
    if (fogColor.a > 0) RenderSettings::setFogColor(fogColor);
    RenderSettings::setFogDensity(fogDensity);
    RenderSettings::setAmbientLight(ambientLight);
    RenderSettings::setSunDirection(sunDirection);
    RenderSettings::setSunColor(sunColor);
}

}  // namespace mud
