/*
 * Turns a sprite name into vector shapes on the overlay's ImGui draw list. drawSprite looks the
 * name up in a static table, builds a Pen that maps a unit square onto the target rectangle, and
 * hands it to the table's drawing function. Those functions state their shapes in Pen coordinates,
 * so one drawing serves different sizes. They paint back to front: a later call covers an earlier
 * one.
 */
#include "engine/render/sprites.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "engine/render/overlay_draw.h"

namespace mud {
namespace {

// A square canvas: u and v run from -1 to 1 across it, v downwards, turned by `angle`.
struct Pen {
    // drawSprite fills this struct by position, so the order of the fields matters.
    ImDrawList* dl;
    float cx, cy, half;
    ImU32 col, dark;
    float angle = 0;

    // Turns first, then scales and shifts. With angle kPi / 2 the point (-1, 0) becomes (0, -1),
    // so what pointed left points up.
    ImVec2 p(float u, float v) const {
        float c = std::cos(angle), s = std::sin(angle);
        return ImVec2(cx + (u * c - v * s) * half, cy + (u * s + v * c) * half);
    }
    float len(float x) const { return x * half; }
    void rect(float u0, float v0, float u1, float v1, ImU32 k, float round = 0) const {
        dl->AddRectFilled(p(u0, v0), p(u1, v1), k, len(round));
    }
    // An axis-free rectangle (four corners), for shapes that turn.
    void quad(float u0, float v0, float u1, float v1, ImU32 k) const {
        dl->AddQuadFilled(p(u0, v0), p(u1, v0), p(u1, v1), p(u0, v1), k);
    }
    void tri(float u0, float v0, float u1, float v1, float u2, float v2, ImU32 k) const {
        dl->AddTriangleFilled(p(u0, v0), p(u1, v1), p(u2, v2), k);
    }
    void disc(float u, float v, float r, ImU32 k) const {
        dl->AddCircleFilled(p(u, v), len(r), k, 0);
    }
    void ring(float u, float v, float r, float w, ImU32 k) const {
        // The stroke is centred on the radius: r 0.8 with w 0.2 covers 0.7 to 0.9.
        dl->AddCircle(p(u, v), len(r), k, 0, len(w));
    }
    void line(float u0, float v0, float u1, float v1, float w, ImU32 k) const {
        dl->AddLine(p(u0, v0), p(u1, v1), k, len(w));
    }
    // Filled sector from `a0` to `a1` radians (0 = +u, clockwise on screen), in convex slices.
    void pie(float u, float v, float r, float a0, float a1, ImU32 k) const {
        // A sector wider than half a turn is not convex, and PathFillConvex needs a convex
        // outline, so a slice is at most a quarter turn. A sweep of 216 degrees becomes slices of
        // 90, 90 and 36.
        const float step = kPi * 0.5f;
        // The small margin keeps rounding error from adding a sliver of a slice at the end.
        for (float a = a0; a < a1 - 1e-4f; a += step) {
            float b = std::min(a + step, a1);
            dl->PathLineTo(p(u, v));
            // PathArcTo takes screen angles and does not pass through p(), so the pen's turn is
            // added here.
            dl->PathArcTo(p(u, v), len(r), a + angle, b + angle, 0);
            dl->PathFillConvex(k);
        }
    }
    // A star is concave, so each point is built from two triangles that share the centre and the
    // outer tip. Tips lie 72 degrees apart starting at the top, and the inner corners sit 36
    // degrees to either side of a tip.
    void star(float u, float v, float outer, float inner, ImU32 k) const {
        for (int i = 0; i < 5; ++i) {
            float a = -kPi * 0.5f + i * 2 * kPi / 5;
            float l = a - kPi / 5, r = a + kPi / 5;
            tri(u, v, u + std::cos(l) * inner, v + std::sin(l) * inner, u + std::cos(a) * outer,
                v + std::sin(a) * outer, k);
            tri(u, v, u + std::cos(a) * outer, v + std::sin(a) * outer, u + std::cos(r) * inner,
                v + std::sin(r) * inner, k);
        }
    }
};

// One outline, fanned from the tip (every point of it is in view of the tip), so that a
// see-through arrow has no darker overlap where head and shaft meet.
void arrow(const Pen& pen) {
    // The tip must stay first, because ImGui fans a convex fill out from the first point.
    const ImVec2 pts[] = {pen.p(-0.9f, 0),     pen.p(-0.05f, -0.75f), pen.p(-0.05f, -0.3f),
                          pen.p(0.85f, -0.3f), pen.p(0.85f, 0.3f),    pen.p(-0.05f, 0.3f),
                          pen.p(-0.05f, 0.75f)};
    pen.dl->AddConvexPolyFilled(pts, 7, pen.col);
}

void lock(const Pen& pen) {
    ImDrawList* dl = pen.dl;
    // The path gathers points until PathStroke: the left leg, over the top from kPi to 2 kPi, then
    // the right leg. The legs end at v 0.05, below the body's top edge at -0.05, so no gap shows.
    dl->PathLineTo(pen.p(-0.4f, 0.05f));
    dl->PathArcTo(pen.p(0, -0.32f), pen.len(0.4f), kPi, 2 * kPi, 0);
    dl->PathLineTo(pen.p(0.4f, 0.05f));
    dl->PathStroke(pen.col, 0, pen.len(0.17f));
    pen.rect(-0.7f, -0.05f, 0.7f, 0.9f, pen.col, 0.14f);
    pen.disc(0, 0.33f, 0.13f, pen.dark);
    pen.tri(0, 0.33f, -0.08f, 0.62f, 0.08f, 0.62f, pen.dark);
}

void coin(const Pen& pen) {
    pen.disc(0, 0, 0.95f, pen.dark);
    // The face is smaller and shifted up, so the dark disc shows as a rim of 0.01 at the top and
    // 0.09 at the bottom.
    pen.disc(0, -0.04f, 0.9f, pen.col);
    pen.ring(0, -0.04f, 0.7f, 0.07f, pen.dark);
    pen.star(0, -0.04f, 0.48f, 0.2f, pen.dark);
}

// Spokes run from the hub's edge to the rim's inner edge: nothing overlaps, so a see-through
// wheel reads evenly.
void wheel(const Pen& pen) {
    pen.ring(0, 0, 0.8f, 0.2f, pen.col);
    pen.disc(0, 0, 0.24f, pen.col);
    const float inner = 0.24f, outer = 0.7f;
    // Angles of 9, 171 and 90 degrees: two nearly level spokes that dip slightly and one straight
    // down.
    for (float a : {kPi * 0.05f, kPi * 0.95f, kPi * 0.5f}) {
        float c = std::cos(a), s = std::sin(a);
        pen.line(c * inner, s * inner, c * outer, s * outer, 0.18f, pen.col);
    }
}

void pedal(const Pen& pen, bool wide) {
    float w = wide ? 0.8f : 0.5f, top = wide ? -0.55f : -0.88f, bottom = wide ? 0.6f : 0.88f;
    pen.rect(-w, top, w, bottom, pen.col, 0.16f);
    for (int i = 1; i <= 4; ++i) {
        float v = top + (bottom - top) * i / 5.0f;
        pen.line(-w * 0.7f, v, w * 0.7f, v, 0.07f, pen.dark);
    }
}

void buttons(const Pen& pen) {
    pen.rect(-0.98f, -0.48f, -0.06f, 0.44f, pen.col, 0.14f);
    pen.rect(0.06f, -0.48f, 0.98f, 0.44f, pen.col, 0.14f);
    pen.tri(-0.78f, -0.02f, -0.32f, -0.3f, -0.32f, 0.26f, pen.dark);
    pen.tri(0.78f, -0.02f, 0.32f, -0.3f, 0.32f, 0.26f, pen.dark);
}

// A phone on its side, turned like a steering wheel, between two curved arrows.
void tilt(const Pen& pen) {
    Pen turned = pen;
    turned.angle += 0.35f;
    turned.rect(-0.62f, -0.34f, 0.62f, 0.34f, pen.col, 0.1f);
    turned.rect(-0.5f, -0.24f, 0.5f, 0.24f, pen.dark, 0.04f);
    for (float side : {-1.0f, 1.0f}) {
        ImDrawList* dl = pen.dl;
        // The two arcs start half a turn apart and both run clockwise for 75.6 degrees, so the
        // arrowhead belongs at the end angle in both cases.
        const float a0 = side < 0 ? kPi * 0.72f : -kPi * 0.28f;
        dl->PathArcTo(pen.p(0, 0), pen.len(0.86f), a0, a0 + kPi * 0.42f, 0);
        dl->PathStroke(pen.col, 0, pen.len(0.1f));
        const float a = a0 + kPi * 0.42f, u = std::cos(a) * 0.86f, v = std::sin(a) * 0.86f;
        const float tu = -std::sin(a), tv = std::cos(a);  // along the arc
        pen.tri(u + tu * 0.2f, v + tv * 0.2f, u - tv * 0.14f, v + tu * 0.14f, u + tv * 0.14f,
                v - tu * 0.14f, pen.col);
    }
}

void restart(const Pen& pen) {
    ImDrawList* dl = pen.dl;
    // Runs clockwise from -63 to 243 degrees, which leaves a gap of 54 degrees at the top; the
    // head sits on the start point.
    dl->PathArcTo(pen.p(0, 0), pen.len(0.62f), -kPi * 0.35f, kPi * 1.35f, 0);
    dl->PathStroke(pen.col, 0, pen.len(0.2f));
    float a = -kPi * 0.35f, cu = std::cos(a) * 0.62f, cv = std::sin(a) * 0.62f;
    pen.tri(cu - 0.3f, cv - 0.22f, cu + 0.32f, cv - 0.12f, cu + 0.05f, cv + 0.38f, pen.col);
}

void home(const Pen& pen) {
    pen.tri(0, -0.9f, -0.9f, -0.05f, 0.9f, -0.05f, pen.col);
    pen.rect(-0.62f, -0.1f, 0.62f, 0.85f, pen.col);
    pen.rect(-0.18f, 0.3f, 0.18f, 0.85f, pen.dark);
}

void check(const Pen& pen) {
    ImVec2 pts[] = {pen.p(-0.72f, 0.02f), pen.p(-0.22f, 0.52f), pen.p(0.75f, -0.5f)};
    pen.dl->AddPolyline(pts, 3, pen.col, 0, pen.len(0.24f));
}

void cross(const Pen& pen) {
    pen.line(-0.62f, -0.62f, 0.62f, 0.62f, 0.24f, pen.col);
    pen.line(-0.62f, 0.62f, 0.62f, -0.62f, 0.24f, pen.col);
}

void water(const Pen& pen) {
    pen.disc(0, 0.3f, 0.55f, pen.col);
    // At v 0.1 the disc reaches about 0.51 to each side, so the base corners at 0.5 lie just
    // inside it.
    pen.tri(0, -0.9f, -0.5f, 0.1f, 0.5f, 0.1f, pen.col);
    pen.disc(-0.2f, 0.35f, 0.14f, pen.dark);
}

void video(const Pen& pen) {
    pen.rect(-0.9f, -0.5f, 0.35f, 0.5f, pen.col, 0.14f);
    pen.tri(0.3f, 0, 0.9f, -0.45f, 0.9f, 0.45f, pen.col);
    pen.tri(-0.45f, -0.26f, 0.0f, 0, -0.45f, 0.26f, pen.dark);
}

void speaker(const Pen& pen) {
    pen.rect(-0.85f, -0.28f, -0.45f, 0.28f, pen.col);
    pen.dl->AddQuadFilled(pen.p(-0.5f, -0.28f), pen.p(0.05f, -0.72f), pen.p(0.05f, 0.72f),
                          pen.p(-0.5f, 0.28f), pen.col);
}

void soundOn(const Pen& pen) {
    speaker(pen);
    for (float r : {0.35f, 0.65f}) {
        pen.dl->PathArcTo(pen.p(0.05f, 0), pen.len(r), -kPi * 0.3f, kPi * 0.3f, 0);
        pen.dl->PathStroke(pen.col, 0, pen.len(0.12f));
    }
}

void soundOff(const Pen& pen) {
    speaker(pen);
    pen.line(0.3f, -0.3f, 0.9f, 0.3f, 0.14f, pen.col);
    pen.line(0.3f, 0.3f, 0.9f, -0.3f, 0.14f, pen.col);
}

void gear(const Pen& pen) {
    for (int i = 0; i < 8; ++i) {
        Pen t = pen;
        // Teeth are 45 degrees apart on top of the pen's own turn. They use quad because
        // AddRectFilled keeps its sides level. Each tooth runs to the centre, and the disc of 0.68
        // covers all but the outer 0.24.
        t.angle = pen.angle + i * kPi / 4;
        t.quad(-0.17f, -0.92f, 0.17f, 0, pen.col);
    }
    pen.disc(0, 0, 0.68f, pen.col);
    pen.disc(0, 0, 0.28f, pen.dark);
}

void car(const Pen& pen) {
    pen.rect(-0.5f, -0.55f, 0.42f, -0.05f, pen.col, 0.18f);
    pen.rect(-0.95f, -0.15f, 0.95f, 0.38f, pen.col, 0.16f);
    pen.rect(-0.38f, -0.45f, 0.3f, -0.12f, pen.dark, 0.08f);
    pen.disc(-0.52f, 0.42f, 0.24f, pen.dark);
    pen.disc(0.52f, 0.42f, 0.24f, pen.dark);
}

struct SpriteDef {
    std::string_view name;
    void (*draw)(const Pen&);
    // Base turn in radians, added to the caller's rotation; it lets the four arrows share one
    // drawing.
    float angle;
};

const SpriteDef kSprites[] = {
    {"circle", [](const Pen& p) { p.disc(0, 0, 1, p.col); }, 0},
    {"lock", lock, 0},
    {"coin", coin, 0},
    {"arrow_left", arrow, 0},
    {"arrow_right", arrow, kPi},
    {"arrow_up", arrow, kPi * 0.5f},
    {"arrow_down", arrow, -kPi * 0.5f},
    {"pause",
     [](const Pen& p) {
         p.rect(-0.6f, -0.75f, -0.15f, 0.75f, p.col, 0.12f);
         p.rect(0.15f, -0.75f, 0.6f, 0.75f, p.col, 0.12f);
     },
     0},
    {"play", [](const Pen& p) { p.tri(-0.55f, -0.8f, 0.8f, 0, -0.55f, 0.8f, p.col); }, 0},
    {"wheel", wheel, 0},
    {"pedal", [](const Pen& p) { pedal(p, false); }, 0},
    {"brake", [](const Pen& p) { pedal(p, true); }, 0},
    {"buttons", buttons, 0},
    {"tilt", tilt, 0},
    {"restart", restart, 0},
    {"home", home, 0},
    {"star", [](const Pen& p) { p.star(0, 0.05f, 0.95f, 0.4f, p.col); }, 0},
    {"check", check, 0},
    {"cross", cross, 0},
    {"water", water, 0},
    {"video", video, 0},
    {"sound_on", soundOn, 0},
    {"sound_off", soundOff, 0},
    {"gear", gear, 0},
    {"car", car, 0},
};

const SpriteDef* find(std::string_view name) {
    for (const auto& s : kSprites) {
        if (s.name == name) return &s;
    }
    return nullptr;
}

}  // namespace

bool isKnownSprite(std::string_view name) {
    return find(name) != nullptr;
}

bool drawSprite(std::string_view name, const Rect& r, Color c, float fill, float rotation) {
    const SpriteDef* def = find(name);
    if (!def) return false;
    ImDrawList* dl = overlayList();
    // A known name with nothing to paint still counts as drawn; returning false would make the
    // caller treat it as unknown.
    if (!dl || fill <= 0 || c.a <= 0) return true;
    Color dark{c.r * 0.32f, c.g * 0.32f, c.b * 0.32f, c.a};
    Pen pen{dl,
            r.x + r.w * 0.5f,
            r.y + r.h * 0.5f,
            std::min(r.w, r.h) * 0.5f,
            overlayColor(c),
            overlayColor(dark),
            def->angle + rotation * kDeg2Rad};
    // With no rotation, a quarter fill sweeps from -90 to 0 degrees, the top right quarter.
    if (fill < 1 && name == "circle") {
        pen.pie(0, 0, 1, -kPi * 0.5f, -kPi * 0.5f + 2 * kPi * fill, pen.col);
        return true;
    }
    // The cut is measured on the whole rectangle, not on the fitted square. The last argument
    // intersects with the clip already in force, and the push needs its matching pop below.
    bool clip = fill < 1;
    if (clip) dl->PushClipRect(ImVec2(r.x, r.y), ImVec2(r.x + r.w * fill, r.y + r.h), true);
    def->draw(pen);
    if (clip) dl->PopClipRect();
    return true;
}

}  // namespace mud
