#pragma once

#include <string_view>

#include "engine/math/vec.h"
#include "engine/ui/widgets.h"

namespace mud {

// Immediate 2D drawing in screen pixels (origin top left) for overlays: the UI widgets, the
// camera fade, ad views, the immediate-mode label. Calls made while no window exists are
// dropped, so headless code may call them freely. Valid during EngineSystem::render().
namespace draw2d {
bool active();  // a window is drawing this frame
void fillRect(const Rect& r, Color c, float rounding = 0);
void strokeRect(const Rect& r, Color c, float thickness = 1, float rounding = 0);
void fillCircle(Vec2 centre, float radius, Color c);
void text(Vec2 topLeft, std::string_view text, float size, Color c);
void textCentered(const Rect& r, std::string_view text, float size, Color c);
Vec2 measureText(std::string_view text, float size);
void line(Vec2 a, Vec2 b, Color c, float thickness = 1);
}  // namespace draw2d

// GUI.Label-style drawing from onGUI: a label at a rectangle, in the default font.
namespace gui {
void label(const Rect& r, std::string_view text, float size = 18, Color c = {1, 1, 1, 1});
}

}  // namespace mud
