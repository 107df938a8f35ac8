/*
 * Works out where ad views and their buttons sit, from a screen or card size, in pixels with y
 * growing downward. Apart from screenSize, which reads the live screen, the functions keep no
 * state and depend only on their arguments, so the same input gives the same rectangle.
 */
#include "engine/ads/ad_layout.h"

#include <algorithm>

#include "engine/core/input.h"

namespace mud::adlayout {
namespace {
// Banner sizes are density-independent; a landscape phone is about 640 x 360 of them. A
// narrower window scales by its width, as the menus under the banner do.
float dpScale(Vec2 screen) {
    // At 1280 x 720 both ratios are 2, so a standard banner is 640 x 100.
    return std::max(std::min(screen.y / 360.0f, screen.x / 640.0f), 0.5f);
}
}  // namespace

Vec2 screenSize() {
    return {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
}

Rect bannerRect(const BannerHandle& banner, Vec2 screen) {
    const float k = dpScale(screen);
    Vec2 size{320 * k, 50 * k};
    if (banner.size == BannerSize::Large) size.y = 100 * k;
    if (banner.size == BannerSize::Adaptive) size.x = screen.x;
    // At the 0.5 floor a standard banner is 160 wide, so a screen narrower than that needs this
    // cut.
    size.x = std::min(size.x, screen.x);
    const float y = banner.position == BannerPosition::Top ? 0 : screen.y - size.y;
    return {(screen.x - size.x) / 2, y, size.x, size.y};
}

Rect fullScreenRect(Vec2 screen) {
    return {0, 0, screen.x, screen.y};
}

Rect closeButtonRect(Vec2 screen) {
    const float side = std::max(screen.y * 0.08f, 24.0f);
    const float margin = side * 0.4f;
    return {screen.x - side - margin, margin, side, side};
}

bool isStrip(const Rect& card) {
    return card.w >= card.h * 2.5f;
}

Rect actionButtonRect(const Rect& card) {
    if (isStrip(card)) {
        const float h = std::min(card.h * 0.4f, 80.0f);
        const float w = std::min(card.w * 0.28f, h * 4);
        return {card.x + card.w - w - card.h * 0.18f, card.y + (card.h - h) / 2, w, h};
    }
    const float h = std::min(card.h * 0.22f, 80.0f);
    const float w = std::min(card.w * 0.5f, h * 5);
    return {card.x + (card.w - w) / 2, card.y + card.h - h * 1.5f, w, h};
}

float titleSize(const Rect& card) {
    // The lower bound comes to 18.75 pixels, which keeps a title larger than the smallest text.
    return std::clamp(card.h * (isStrip(card) ? 0.2f : 0.12f), kMinTextSize * 1.25f, 64.0f);
}

}  // namespace mud::adlayout
