#pragma once

#include <string>

#include "engine/math/vec.h"

namespace mud {

// Global look of the scene: sky, reflection tint, fog, and the sun and ambient used when no
// day-night cycle runs. Reset to the defaults when a scene unloads.
class RenderSettings {
public:
    static const std::string& skybox();
    static void setSkybox(std::string name);  // "sky_day", "sky_evening", "sky_night", ...
    static const std::string& customReflection();
    static void setCustomReflection(std::string cubeMapName);

    static bool fog();
    static void setFog(bool on);
    // Until a colour is set, fog takes the horizon colour of the current sky.
    static Color fogColor();
    static void setFogColor(Color c);
    static bool fogColorFollowsSky();
    static float fogDensity();  // exponential squared
    static void setFogDensity(float d);

    static Color ambientLight();
    static void setAmbientLight(Color c);
    static Vec3 sunDirection();  // the direction the sunlight travels
    static void setSunDirection(Vec3 d);
    static Color sunColor();
    static void setSunColor(Color c);

    static void reset();
};

}  // namespace mud
