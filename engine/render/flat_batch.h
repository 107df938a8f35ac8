#pragma once

#include <cstdint>
#include <vector>

namespace mud {

// A vertex of the camera-facing quads' program. u picks the shape: below 0 solid, 0..1 a soft
// glow, 2..3 a crisp disc, from 4 the font atlas at (u - 4, v); below -1.5 the position is a
// direction of the sky, drawn at the far plane.
struct QuadVertex {
    float x, y, z, u, v, r, g, b, a;
};

// A frame's 2D layer as triangles in pixels, y down, three vertices each, drawn last through
// the quads' program: the software rasteriser compiles each distinct program and pipeline
// state before it first draws with it, so the 2D layer shares theirs instead of its own.
struct FlatBatch {
    struct Draw {
        float clip[4];  // x0, y0, x1, y1 in pixels
        uint32_t first, count;
    };
    std::vector<QuadVertex> vertices;
    std::vector<Draw> draws;
    void clear() {
        vertices.clear();
        draws.clear();
    }
};

// The sampling of the bound GL_TEXTURE_2D as the quads' program expects it of an atlas (it is
// part of the compiled pipeline, so every atlas shares it).
void setAtlasSampling();

}  // namespace mud
