/*
 * A Renderer subclass that adds only its own schema description.
 */
#pragma once

#include "engine/render/renderer.h"

namespace mud {

class MeshRenderer : public Renderer {
public:
    static void describe(Schema<MeshRenderer>& s);
};

}  // namespace mud
