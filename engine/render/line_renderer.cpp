/*
 * Registers the line's fields under the names by which the schema knows them.
 */
#include "engine/render/line_renderer.h"

namespace mud {

void LineRenderer::describe(Schema<LineRenderer>& s) {
    s.field("points", &LineRenderer::points);
    s.field("width", &LineRenderer::width);
    s.field("color", &LineRenderer::color);
    s.field("useWorldSpace", &LineRenderer::useWorldSpace);
}

}  // namespace mud
