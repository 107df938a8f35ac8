#pragma once

namespace mud {

// Draws the SDK's views (native cards, banners, then the full-screen ad on top) through
// draw2d, while a window is drawing.
void drawAdOverlay();
// Draws them in every frame's render pass.
void installAdOverlay();

}  // namespace mud
