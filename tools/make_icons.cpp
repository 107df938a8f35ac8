// Draws the game's home-screen icons: a mud-spattered tyre over a dusk sky and a muddy hill.
//
//   make_icons OUTPUT_DIR     writes icon-192.png, icon-512.png and icon-maskable-512.png
//
// Everything is computed from the pixel's position, so a run reproduces the same files.

#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Rgba {
    float r, g, b, a;
};

Rgba mix(Rgba a, Rgba b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

// Paints `top` over `under` where the shape covers the point.
Rgba over(Rgba under, Rgba top, bool covered) {
    return covered ? mix(under, Rgba{top.r, top.g, top.b, 1}, top.a) : under;
}

float hash(int x, int y) {
    uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<float>((h ^ (h >> 16)) & 0xffff) / 65535.0f;
}

// One sample of the picture, u and v from 0 to 1 across the whole icon. `inset` shrinks the
// motif towards the centre (maskable icons keep it inside the safe circle).
Rgba sample(float u, float v, float inset, bool rounded) {
    const Rgba skyTop{0.16f, 0.22f, 0.45f, 1}, skyLow{0.96f, 0.58f, 0.30f, 1};
    const Rgba hill{0.36f, 0.24f, 0.14f, 1}, hillLight{0.48f, 0.34f, 0.20f, 1};
    const Rgba tyre{0.09f, 0.08f, 0.08f, 1}, tread{0.18f, 0.17f, 0.16f, 1};
    const Rgba rim{0.80f, 0.78f, 0.72f, 1}, hub{0.35f, 0.35f, 0.36f, 1};
    const Rgba mud{0.42f, 0.28f, 0.15f, 0.95f};

    if (rounded) {
        // A rounded square: the corners outside a radius of 0.2 are left transparent.
        const float r = 0.2f;
        const float cx = std::clamp(u, r, 1 - r), cy = std::clamp(v, r, 1 - r);
        if (std::hypot(u - cx, v - cy) > r) return {0, 0, 0, 0};
    }
    // Motif coordinates: the middle of the icon, scaled in by the inset.
    const float x = 0.5f + (u - 0.5f) / (1 - 2 * inset);
    const float y = 0.5f + (v - 0.5f) / (1 - 2 * inset);

    Rgba c = mix(skyTop, skyLow, y * 1.3f - 0.1f);
    const float ridge = 0.70f + 0.05f * std::sin(x * 7.0f) + 0.03f * std::sin(x * 17.0f + 1.0f);
    c = over(c, mix(hillLight, hill, (y - ridge) * 6), y > ridge);

    const float dx = x - 0.5f, dy = y - 0.56f, d = std::hypot(dx, dy);
    const float angle = std::atan2(dy, dx);
    const bool knob = d > 0.30f && std::fmod(angle + 3.3f, 0.35f) < 0.17f;
    c = over(c, tyre, d < 0.30f || (d < 0.33f && knob));
    c = over(c, tread, d < 0.285f && d > 0.27f);
    c = over(c, rim, d < 0.17f);
    c = over(c, hub, d < 0.07f);
    c = over(c, rim, d < 0.035f);
    for (int k = 0; k < 5; ++k) {
        const float a = static_cast<float>(k) * 1.2566f;
        const float sx = 0.5f + std::cos(a) * 0.115f, sy = 0.56f + std::sin(a) * 0.115f;
        c = over(c, hub, std::hypot(x - sx, y - sy) < 0.022f);
    }
    // Mud thrown up by the tyre: blobs along an arc behind it, and spatter on its lower half.
    for (int k = 0; k < 9; ++k) {
        const float t = static_cast<float>(k) / 8.0f;
        const float bx = 0.14f + 0.10f * t + 0.02f * hash(k, 3);
        const float by = 0.78f - 0.42f * t * (1.2f - t);
        c = over(c, mud, std::hypot(x - bx, y - by) < 0.035f - 0.018f * t);
    }
    // Spatter: a round drop in some cells of a grid, each off the cell's centre by its own hash.
    constexpr float kCells = 22;
    const int gx = static_cast<int>(x * kCells), gy = static_cast<int>(y * kCells);
    const float cx = (gx + 0.3f + 0.4f * hash(gx, gy + 7)) / kCells;
    const float cy = (gy + 0.3f + 0.4f * hash(gx + 5, gy)) / kCells;
    const float drop = (0.25f + 0.2f * hash(gy, gx)) / kCells;
    c = over(c, mud,
             d < 0.31f && dy > 0.04f && hash(gx, gy) > 0.6f && std::hypot(x - cx, y - cy) < drop);
    return c;
}

bool write(const std::string& path, int size, float inset, bool rounded) {
    constexpr int kSub = 4;  // 4 x 4 samples a pixel smooth the edges
    std::vector<uint8_t> pixels(static_cast<size_t>(size) * size * 4);
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            Rgba sum{0, 0, 0, 0};
            for (int sy = 0; sy < kSub; ++sy) {
                for (int sx = 0; sx < kSub; ++sx) {
                    const float u = (px + (sx + 0.5f) / kSub) / size;
                    const float v = (py + (sy + 0.5f) / kSub) / size;
                    const Rgba s = sample(u, v, inset, rounded);
                    sum = {sum.r + s.r * s.a, sum.g + s.g * s.a, sum.b + s.b * s.a, sum.a + s.a};
                }
            }
            const float a = sum.a / (kSub * kSub);
            const float inv = sum.a > 0 ? 1.0f / sum.a : 0;
            uint8_t* p = &pixels[(static_cast<size_t>(py) * size + px) * 4];
            p[0] = static_cast<uint8_t>(std::lround(sum.r * inv * 255));
            p[1] = static_cast<uint8_t>(std::lround(sum.g * inv * 255));
            p[2] = static_cast<uint8_t>(std::lround(sum.b * inv * 255));
            p[3] = static_cast<uint8_t>(std::lround(a * 255));
        }
    }
    if (!stbi_write_png(path.c_str(), size, size, 4, pixels.data(), size * 4)) {
        std::fprintf(stderr, "make_icons: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icons OUTPUT_DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const bool ok = write(dir + "/icon-192.png", 192, 0.0f, true) &&
                    write(dir + "/icon-512.png", 512, 0.0f, true) &&
                    // Maskable: full bleed, the motif inside the middle 80 %.
                    write(dir + "/icon-maskable-512.png", 512, 0.1f, false);
    return ok ? 0 : 1;
}
