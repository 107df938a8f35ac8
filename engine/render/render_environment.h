#pragma once

#include <string>

#include "engine/core/registry.h"
#include "engine/math/vec.h"

namespace mud {

// Puts a scene's render settings in its file: applied when the component is created.
class RenderEnvironment : public Component {
public:
    static void describe(Schema<RenderEnvironment>& s);
    std::string skybox = "sky_day";
    std::string reflection;
    bool fog = true;
    Color fogColor{0, 0, 0, 0};  // alpha 0: follow the sky
    float fogDensity = 0.006f;
    Color ambientLight{0.42f, 0.44f, 0.48f, 1};
    Vec3 sunDirection{-0.4f, -0.8f, 0.45f};
    Color sunColor{1.0f, 0.96f, 0.88f, 1};
    void awake() override;
};

}  // namespace mud
