#pragma once

#include <string_view>

#include "engine/math/vec.h"
#include "engine/ui/widgets.h"

namespace mud {

// The named sprites of Image widgets, drawn as vector shapes in the image's colour, fitted to
// the largest square in the rectangle: "circle", "lock", "coin", "arrow_left", "arrow_right",
// "arrow_up", "arrow_down", "pause", "play", "wheel", "pedal", "brake", "buttons", "restart",
// "home", "star", "check", "cross", "water", "video", "sound_on", "sound_off", "gear", "car".
// `fill` below 1 shows a radial part for "circle" (clockwise from the top) and a left-to-right
// part for the others. `rotation` turns the shape clockwise, in degrees. False for an unknown
// name (nothing drawn).
bool drawSprite(std::string_view name, const Rect& r, Color c, float fill, float rotation = 0);
bool isKnownSprite(std::string_view name);

}  // namespace mud
