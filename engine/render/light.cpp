#include "engine/render/light.h"

namespace mud {

void Light::describe(Schema<Light>& s) {
    // Not "type": that key names the component in a scene file.
    s.field("lightType", &Light::type,
            {{"Point", Type::Point}, {"Spot", Type::Spot}, {"Directional", Type::Directional}});
    s.field("color", &Light::color);
    s.field("intensity", &Light::intensity);
    s.field("range", &Light::range);
    s.field("spotAngle", &Light::spotAngle);
    s.field("halo", &Light::halo);
    s.field("nightOnly", &Light::nightOnly);
}

}  // namespace mud
