/*
 * Holds one quality level for the process and answers each query from that level's table row.
 */
#include "engine/render/render_quality.h"

namespace mud {

namespace {
struct Row {
    int lamps;
    bool halos;
    float particles;
};
// Indexed by Level's value, so the rows must keep the enum's order.
constexpr Row kRows[] = {{2, false, 1.0f / 3.0f}, {4, true, 2.0f / 3.0f}, {8, true, 1.0f}};
RenderQuality::Level g_level = RenderQuality::Level::High;

const Row& row() {
    return kRows[static_cast<int>(g_level)];
}
}  // namespace

RenderQuality::Level RenderQuality::level() {
    return g_level;
}

void RenderQuality::set(Level level) {
    const int i = static_cast<int>(level);
    // Values outside the enum become High, keeping row() inside the table.
    g_level = i >= 0 && i <= 2 ? level : Level::High;
}

int RenderQuality::maxLamps() {
    return row().lamps;
}

bool RenderQuality::lampHalos() {
    return row().halos;
}

float RenderQuality::particleShare() {
    return row().particles;
}

}  // namespace mud
