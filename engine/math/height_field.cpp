/*
 * Turns a point into grid units, picks its cell and the triangle it falls in, and blends that
 * triangle's three corner heights linearly.
 */
#include "engine/math/height_field.h"

#include <algorithm>

namespace mud {

float HeightField::heightAt(float x, float z) const {
    if (!valid()) return 0;
    const int c = columns, r = rows;
    float gx = std::clamp(x / (width / float(c - 1)), 0.0f, float(c - 1));
    float gz = std::clamp(z / (depth / float(r - 1)), 0.0f, float(r - 1));
    // The far edge belongs to the last cell: with 5 columns, gx = 4 gives i = 3 and fx = 1,
    // keeping i + 1 inside the grid.
    int i = std::min(static_cast<int>(gx), c - 2);
    int j = std::min(static_cast<int>(gz), r - 2);
    float fx = gx - float(i), fz = gz - float(j);
    float h00 = at(i, j), h10 = at(i + 1, j), h01 = at(i, j + 1), h11 = at(i + 1, j + 1);
    if (fx + fz <= 1) return h00 + fx * (h10 - h00) + fz * (h01 - h00);
    return h11 + (1 - fx) * (h01 - h11) + (1 - fz) * (h10 - h11);
}

}  // namespace mud
