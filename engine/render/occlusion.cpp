/*
 * Rasterises boxes into a coarse grid of 1/depth and tests world boxes against it. A frame runs
 * begin, then addBox for the occluders, then hidden for the candidates, since hidden sees only
 * what was added before it. addBox clips the faces turned to the eye and passes them to
 * fillPolygon, which writes invDepth_; hidden compares a screen rectangle with those cells. Larger
 * values are nearer, and 0 means nothing covers the pixel. Roundings lean towards leaving things
 * visible.
 */
#include "engine/render/occlusion.h"

#include <algorithm>
#include <cmath>

namespace mud {
namespace {

struct Clip {
    float x, y, z, w;
};

// The matrix is column-major, with its translation in m[12] to m[14]. No divide happens here,
// because addBox has to clip before it divides by w.
Clip toClip(const Mat4& m, Vec3 p) {
    return {m.m[0] * p.x + m.m[4] * p.y + m.m[8] * p.z + m.m[12],
            m.m[1] * p.x + m.m[5] * p.y + m.m[9] * p.z + m.m[13],
            m.m[2] * p.x + m.m[6] * p.y + m.m[10] * p.z + m.m[14],
            m.m[3] * p.x + m.m[7] * p.y + m.m[11] * p.z + m.m[15]};
}

// Each face's corners in order around it.
constexpr int kFaces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4},
                              {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};

}  // namespace

void OcclusionBuffer::begin(const Mat4& viewProj, float nearDepth) {
    viewProj_ = viewProj;
    // The floor keeps w positive wherever it is divided by, even when the caller passes a near
    // depth of 0.
    near_ = std::max(nearDepth, 0.01f);
    boxes_ = 0;
    invDepth_.assign(size_t(kWidth) * kHeight, 0.0f);
}

// Fails for a point nearer than the near plane, where dividing by w would give a meaningless
// position. Otherwise -1..1 maps onto the buffer, so x / w = 0 lands on pixel coordinate 80 of
// 160.
bool OcclusionBuffer::project(Vec3 world, Point& out) const {
    const Clip c = toClip(viewProj_, world);
    if (c.w < near_) return false;
    out = {(c.x / c.w * 0.5f + 0.5f) * kWidth, (c.y / c.w * 0.5f + 0.5f) * kHeight, 1.0f / c.w};
    return true;
}

void OcclusionBuffer::addBox(const Vec3 (&corners)[8], Vec3 eye) {
    Clip clip[8];
    Vec3 middle{};
    for (int i = 0; i < 8; ++i) {
        clip[i] = toClip(viewProj_, corners[i]);
        middle = middle + corners[i] * 0.125f;
    }
    for (const auto& face : kFaces) {
        // A face turned away lies behind the ones turned to the eye.
        const Vec3 at = (corners[face[0]] + corners[face[2]]) * 0.5f;
        // The vector from the box's middle to the face's middle serves as the outward normal, so
        // the winding in kFaces doesn't matter.
        if (dot(at - middle, eye - at) < 0) continue;
        // The face cut at the near plane: in clip space, where straight lines stay straight.
        Clip cut[8];
        int n = 0;
        for (int k = 0; k < 4; ++k) {
            const Clip& a = clip[face[k]];
            const Clip& b = clip[face[(k + 1) % 4]];
            const bool aIn = a.w >= near_, bIn = b.w >= near_;
            if (aIn) cut[n++] = a;
            // An edge crossing the plane adds the crossing point. With near_ 0.3, a.w 0.1 and b.w
            // 0.5, t is 0.2 / 0.4 = 0.5. The ends lie on different sides, so the divisor can't be
            // zero.
            if (aIn != bIn) {
                const float t = (near_ - a.w) / (b.w - a.w);
                cut[n++] = {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                            near_};
            }
        }
        // A face wholly in front of the near plane leaves no corners.
        if (n < 3) continue;
        Point p[8];
        for (int k = 0; k < n; ++k) {
            p[k] = {(cut[k].x / cut[k].w * 0.5f + 0.5f) * kWidth,
                    (cut[k].y / cut[k].w * 0.5f + 0.5f) * kHeight, 1.0f / cut[k].w};
        }
        fillPolygon(p, n);
    }
    ++boxes_;
}

// Marks the pixels a convex polygon covers whole, each with the polygon's smallest 1/depth
// (its farthest point) inside that pixel.
void OcclusionBuffer::fillPolygon(const Point* p, int n) {
    // Shoelace sum: twice the signed area. Its sign tells the winding, which differs from face to
    // face.
    float area = 0;
    for (int k = 0; k < n; ++k) {
        const Point& a = p[k];
        const Point& b = p[(k + 1) % n];
        area += a.x * b.y - b.x * a.y;
    }
    // Drops faces seen edge-on. The fan determinants below add up to this area, so the test also
    // keeps bestDet away from zero.
    if (std::abs(area) < 1e-3f) return;
    const float side = area > 0 ? 1.0f : -1.0f;

    // 1/depth is planar on screen: fit it through the widest corner of the polygon.
    int best = 1;
    float bestDet = 0;
    for (int k = 1; k + 1 < n; ++k) {
        const float det =
            (p[k].x - p[0].x) * (p[k + 1].y - p[0].y) - (p[k + 1].x - p[0].x) * (p[k].y - p[0].y);
        if (std::abs(det) > std::abs(bestDet)) bestDet = det, best = k;
    }
    const Point& p1 = p[best];
    const Point& p2 = p[best + 1];
    const float d1x = p1.x - p[0].x, d1y = p1.y - p[0].y, d1z = p1.invDepth - p[0].invDepth;
    const float d2x = p2.x - p[0].x, d2y = p2.y - p[0].y, d2z = p2.invDepth - p[0].invDepth;
    // Cramer's rule for the plane a * x + b * y + c through the three chosen corners.
    const float a = (d1z * d2y - d2z * d1y) / bestDet;
    const float b = (d2z * d1x - d1z * d2x) / bestDet;
    const float c = p[0].invDepth - a * p[0].x - b * p[0].y;
    // The most 1/depth can drop between a pixel's centre and its corners, half a pixel away on
    // both axes. With a = 0.002 and b = -0.004 it is 0.003.
    const float slack = 0.5f * (std::abs(a) + std::abs(b));

    float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    for (int k = 1; k < n; ++k) {
        minX = std::min(minX, p[k].x), maxX = std::max(maxX, p[k].x);
        minY = std::min(minY, p[k].y), maxY = std::max(maxY, p[k].y);
    }
    // Keeps columns lying wholly between the extremes: minX 3.2 and maxX 7.8 give x0 = 4 and x1 =
    // 7, so pixels 4 to 6.
    const int x0 = std::max(0, int(std::ceil(minX))), x1 = std::min(kWidth, int(maxX));
    const int y0 = std::max(0, int(std::ceil(minY))), y1 = std::min(kHeight, int(maxY));
    for (int y = y0; y < y1; ++y) {
        const float cy = y + 0.5f;
        for (int x = x0; x < x1; ++x) {
            const float cx = x + 0.5f;
            bool inside = true;
            for (int k = 0; k < n && inside; ++k) {
                const Point& e0 = p[k];
                const Point& e1 = p[(k + 1) % n];
                const float ex = e1.x - e0.x, ey = e1.y - e0.y;
                const float edge = side * (ex * (cy - e0.y) - ey * (cx - e0.x));
                // Half of |ex| + |ey| is how far the edge value can fall from the centre to a
                // corner, so passing means the whole pixel is inside. For ex = 10, ey = 0 the
                // centre must be at least half a pixel in.
                inside = edge >= 0.5f * (std::abs(ex) + std::abs(ey));
            }
            if (!inside) continue;
            const float v = a * cx + b * cy + c - slack;
            float& cell = invDepth_[size_t(y) * kWidth + x];
            // The nearest box wins. Partial covers are not joined: two boxes that each cover half
            // a pixel leave it unmarked.
            cell = std::max(cell, v);
        }
    }
}

bool OcclusionBuffer::hidden(Vec3 centre, Vec3 extent) const {
    if (boxes_ == 0) return false;
    float minX = 1e30f, maxX = -1e30f, minY = 1e30f, maxY = -1e30f, nearest = 0;
    for (int i = 0; i < 8; ++i) {
        const Vec3 corner{centre.x + ((i & 1) ? extent.x : -extent.x),
                          centre.y + ((i & 2) ? extent.y : -extent.y),
                          centre.z + ((i & 4) ? extent.z : -extent.z)};
        Point s;
        if (!project(corner, s)) return false;  // reaches the camera
        minX = std::min(minX, s.x), maxX = std::max(maxX, s.x);
        minY = std::min(minY, s.y), maxY = std::max(maxY, s.y);
        // The box is judged by its nearest corner, so one that pokes out in front of an occluder
        // stays visible.
        nearest = std::max(nearest, s.invDepth);
    }
    // Off the buffer's edge: part of it may show beside the boxes.
    if (minX < 0 || minY < 0 || maxX >= kWidth || maxY >= kHeight) return false;
    // Both ends are included, so partly touched pixels count: minX 12.7 and maxX 14.1 test columns
    // 12 to 14. The bounds check above keeps the indices inside the buffer.
    for (int y = int(minY); y <= int(maxY); ++y) {
        const float* row = &invDepth_[size_t(y) * kWidth];
        for (int x = int(minX); x <= int(maxX); ++x) {
            // One pixel that isn't strictly nearer settles it. An uncovered cell holds 0, below
            // any projected 1/depth, so it also ends here.
            if (row[x] <= nearest) return false;
        }
    }
    return true;
}

}  // namespace mud
