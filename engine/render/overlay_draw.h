#pragma once

#include "engine/math/vec.h"

struct ImFont;
struct ImDrawList;

namespace mud {

// For the overlay's own drawing code (draw2d, sprites, widgets): the open frame's draw list
// (nullptr when no frame is open) and the baked fonts.
ImDrawList* overlayList();
// While on, drawing goes to the layer under everything else (the UI widgets).
void setWidgetLayer(bool on);
ImFont* overlayFont(float size, bool bold);
unsigned overlayColor(Color c);

}  // namespace mud
