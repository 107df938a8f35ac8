#pragma once

#include "engine/ads/ad_types.h"
#include "engine/ui/widgets.h"

// Where the SDK's own views sit on a screen of `screen` pixels. Pointer handling and drawing
// share these, so a click lands where the button is drawn, with or without a window.
namespace mud::adlayout {

// No text of an ad view is drawn smaller than this, in pixels: it stays readable on a phone.
constexpr float kMinTextSize = 15.0f;

Vec2 screenSize();  // the screen now, in pixels
Rect bannerRect(const BannerHandle& banner, Vec2 screen);
Rect fullScreenRect(Vec2 screen);
Rect closeButtonRect(Vec2 screen);
// A card much wider than tall (a native ad in a panel) lays out in a row: text, then button.
bool isStrip(const Rect& card);
// The creative's call-to-action button inside a full-screen ad or a native card.
Rect actionButtonRect(const Rect& card);
// Font size for the title of a card of this height.
float titleSize(const Rect& card);

}  // namespace mud::adlayout
