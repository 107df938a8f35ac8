/*
 * Forwards 2D drawing to ImGui. Shapes, lines and plain text go straight to the list from
 * overlayList(), while measuring and text laid out in a rectangle go through the active Overlay.
 * Each call looks up its target anew and draws nothing without one; measureText() then falls back
 * to an estimate.
 */
#include "engine/render/draw2d.h"

#include <imgui.h>

#include "engine/render/overlay.h"
#include "engine/render/overlay_draw.h"

namespace mud {
namespace draw2d {

bool active() {
    return Overlay::active() != nullptr;
}

void fillRect(const Rect& r, Color c, float rounding) {
    if (ImDrawList* dl = overlayList()) {
        dl->AddRectFilled(ImVec2(r.x, r.y), ImVec2(r.x + r.w, r.y + r.h), overlayColor(c),
                          rounding);
    }
}

void strokeRect(const Rect& r, Color c, float thickness, float rounding) {
    if (ImDrawList* dl = overlayList()) {
        dl->AddRect(ImVec2(r.x, r.y), ImVec2(r.x + r.w, r.y + r.h), overlayColor(c), rounding, 0,
                    thickness);
    }
}

void fillCircle(Vec2 centre, float radius, Color c) {
    if (ImDrawList* dl = overlayList()) {
        // Zero segments lets ImGui choose the count from the radius.
        dl->AddCircleFilled(ImVec2(centre.x, centre.y), radius, overlayColor(c), 0);
    }
}

void text(Vec2 topLeft, std::string_view s, float size, Color c) {
    ImDrawList* dl = overlayList();
    if (!dl || s.empty()) return;
    // The end pointer is passed because a string_view need not be null-terminated.
    dl->AddText(overlayFont(size, false), size, ImVec2(topLeft.x, topLeft.y), overlayColor(c),
                s.data(), s.data() + s.size());
}

void textCentered(const Rect& r, std::string_view s, float size, Color c) {
    if (Overlay* o = Overlay::active()) o->textBlock(r, s, size, c, Overlay::Align::Center, false);
}

// The estimate counts bytes, so a multi-byte UTF-8 character adds more than one width. Ten ASCII
// characters at size 20 give 112 by 20.
Vec2 measureText(std::string_view s, float size) {
    if (Overlay* o = Overlay::active()) return o->measure(s, size);
    // No window: a DejaVu-like estimate, so headless layout code still gets sensible sizes.
    return {0.56f * size * static_cast<float>(s.size()), s.empty() ? 0.0f : size};
}

void line(Vec2 a, Vec2 b, Color c, float thickness) {
    if (ImDrawList* dl = overlayList()) {
        dl->AddLine(ImVec2(a.x, a.y), ImVec2(b.x, b.y), overlayColor(c), thickness);
    }
}

}  // namespace draw2d

namespace gui {

void label(const Rect& r, std::string_view s, float size, Color c) {
    if (Overlay* o = Overlay::active())
        o->textBlock(r, s, size, c, Overlay::Align::Left, false, true);
}

}  // namespace gui
}  // namespace mud
