#pragma once

namespace mud {

// Draws the SDK's views (native cards, banners, then the full-screen ad on top) through
// draw2d. Called from the SDK's render hook only while a window is drawing.
void drawAdOverlay();

}  // namespace mud
