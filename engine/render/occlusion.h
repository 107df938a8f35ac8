#pragma once

#include <vector>

#include "engine/math/vec.h"

namespace mud {

// A small depth buffer of the frame's big solid boxes (buildings, walls), drawn on the CPU,
// so that what stands wholly behind them is never sent to the rasteriser: in a town most of
// the streets and cars in view are behind a facade. Conservative: a pixel holds a box only
// where the box covers all of it, at the farthest depth the box has inside it, so a thing
// is hidden only if every pixel of its screen rectangle is nearer than all of it.
class OcclusionBuffer {
public:
    static constexpr int kWidth = 160;
    static constexpr int kHeight = 90;

    // Starts a frame for a perspective view-projection (clip w is the view depth).
    void begin(const Mat4& viewProj, float nearDepth);
    // A solid box given by its eight corners in world space: corner i has bit 0 for +x, bit 1
    // for +y, bit 2 for +z of the box's own axes. Seen from `eye`.
    void addBox(const Vec3 (&corners)[8], Vec3 eye);
    // True when the world box (centre, half sizes) is behind the boxes added so far.
    bool hidden(Vec3 centre, Vec3 extent) const;
    int boxes() const { return boxes_; }

private:
    struct Point {
        float x, y, invDepth;  // buffer pixels; 1 / view depth
    };
    bool project(Vec3 world, Point& out) const;
    void fillPolygon(const Point* p, int n);

    Mat4 viewProj_;
    float near_ = 0.3f;
    int boxes_ = 0;
    std::vector<float> invDepth_;  // per pixel; 0 where no box covers it
};

}  // namespace mud
