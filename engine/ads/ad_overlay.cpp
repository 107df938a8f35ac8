/*
 * Draws whatever ads the SDK state says are on show and changes none of that state. A system added
 * to the world starts the drawing from its render pass; cards, banners and the full-screen ad are
 * drawn in that order, so later ones cover earlier ones. Sizes come from adlayout or from the
 * height of the view, with a floor on small text. The close button uses the same rectangle that
 * the SDK tests for clicks.
 */
#include "engine/ads/ad_overlay.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/ads/ad_layout.h"
#include "engine/ads/ad_sdk.h"
#include "engine/ads/native_ad_view.h"
#include "engine/core/world.h"
#include "engine/render/draw2d.h"

namespace mud {
namespace {

float badgeSize(const Rect& card) {
    // The label is drawn at 0.8 of this size, so the floor is 15 / 0.8 = 18.75, which gives a
    // label of 15 pixels.
    return std::clamp(card.h * 0.12f, adlayout::kMinTextSize / 0.8f, 24.0f);
}

// Every house ad says it is one.
void badge(const Rect& card, const AdCreative& c) {
    const float size = badgeSize(card);
    const Rect r{card.x + size * 0.3f, card.y + size * 0.3f, size * 1.8f, size * 1.1f};
    draw2d::fillRect(r, c.accent, size * 0.2f);
    draw2d::textCentered(r, "Ad", size * 0.8f, c.background);
}

// The longest head of `text` that fits in `width`, with an ellipsis when cut.
std::string fitted(const std::string& text, float size, float width) {
    if (draw2d::measureText(text, size).x <= width) return text;
    std::string cut = text;
    while (!cut.empty()) {
        // Drop one whole UTF-8 character: its continuation bytes, then its lead byte.
        while (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0xC0) == 0x80)
            cut.pop_back();
        if (!cut.empty()) cut.pop_back();
        std::string candidate = cut + "...";
        if (draw2d::measureText(candidate, size).x <= width) return candidate;
    }
    // The last candidate tried is the bare "...", so this is reached only when even that is too
    // wide.
    return "";
}

void actionButton(const Rect& r, const AdCreative& c) {
    // Without an action there is no button, and the strip card and the banner give its space to
    // their text.
    if (c.action.empty()) return;
    draw2d::fillRect(r, c.accent, r.h * 0.5f);
    draw2d::textCentered(r, c.action, std::max(r.h * 0.5f, adlayout::kMinTextSize), c.background);
}

float bodySize(float title) {
    return std::max(title * 0.7f, adlayout::kMinTextSize);
}

// A card: title, body and call to action stacked inside `r`, or side by side in a strip.
void card(const Rect& r, const AdCreative& c) {
    draw2d::fillRect(r, c.background, std::min(r.h, r.w) * 0.04f);
    const float title = adlayout::titleSize(r);
    const float body = bodySize(title);
    const Rect button = adlayout::actionButtonRect(r);
    if (adlayout::isStrip(r)) {
        // Under the badge and clear of the button on the right, cut short if need be.
        const float left = r.x + title * 1.2f;
        // Room ends at the button, or at the card's right edge without one, less one title size as
        // a gap. The clamp keeps it from going negative on a narrow card.
        const float room = std::max((c.action.empty() ? r.x + r.w : button.x) - left - title, 0.0f);
        // The two lines are centred vertically but start below the badge: it reaches 0.3 + 1.1 =
        // 1.4 badge sizes down, so 1.6 leaves a small gap.
        const float top =
            std::max(r.y + (r.h - title * 1.2f - body * 1.2f) / 2, r.y + badgeSize(r) * 1.6f);
        draw2d::text({left, top}, fitted(c.title, title, room), title, c.text);
        draw2d::text({left, top + title * 1.2f}, fitted(c.body, body, room), body, c.text * 0.85f);
    } else {
        const Rect titleRect{r.x, r.y + r.h * 0.18f, r.w, title * 1.3f};
        draw2d::textCentered(titleRect, c.title, title, c.text);
        const Rect bodyRect{r.x, titleRect.y + titleRect.h, r.w, body * 2.4f};  // two lines
        draw2d::textCentered(bodyRect, c.body, body, c.text * 0.85f);
    }
    actionButton(button, c);
    badge(r, c);
}

void banner(const AdSdk::ShownBanner& b) {
    const Rect r = adlayout::bannerRect(b.handle, adlayout::screenSize());
    const AdCreative& c = b.creative;
    draw2d::fillRect(r, c.background);
    const float size = r.h * 0.34f;
    const float textLeft = r.x + r.h * 0.9f;
    float textRight = r.x + r.w - r.h * 0.15f;
    if (!c.action.empty()) {
        // On a 640 x 100 banner the width is min(179.2, 240) = 179.2, the button starts 445.8 from
        // the banner's left edge and the text must end by 430.8.
        const float w = std::min(r.w * 0.28f, r.h * 2.4f);
        const Rect button{r.x + r.w - w - r.h * 0.15f, r.y + r.h * 0.2f, w, r.h * 0.6f};
        actionButton(button, c);
        textRight = button.x - r.h * 0.15f;
    }
    // Text stays inside the banner and clear of its button, cut short if it must be.
    const float room = std::max(textRight - textLeft, 0.0f);
    draw2d::text({textLeft, r.y + r.h * 0.12f}, fitted(c.title, size, room), size, c.text);
    const float body = std::max(size * 0.75f, adlayout::kMinTextSize);
    draw2d::text({textLeft, r.y + r.h * 0.55f}, fitted(c.body, body, room), body, c.text * 0.85f);
    badge(r, c);
}

void closeButton(const AdCreative& c) {
    const Rect r = adlayout::closeButtonRect(adlayout::screenSize());
    const Vec2 centre{r.x + r.w / 2, r.y + r.h / 2};
    draw2d::fillCircle(centre, r.w / 2, Color{0, 0, 0, 0.6f});
    const float arm = r.w * 0.22f;
    draw2d::line(centre + Vec2{-arm, -arm}, centre + Vec2{arm, arm}, c.text, r.w * 0.08f);
    draw2d::line(centre + Vec2{-arm, arm}, centre + Vec2{arm, -arm}, c.text, r.w * 0.08f);
}

void fullScreen(const AdSdk::FullScreenAd& ad) {
    const Vec2 screen = adlayout::screenSize();
    const AdCreative& c = ad.creative;
    draw2d::fillRect(adlayout::fullScreenRect(screen), c.background);
    // On a 1280 x 720 screen this card is 896 x 504, a ratio of about 1.8, so it is stacked and
    // not a strip.
    card({screen.x * 0.15f, screen.y * 0.15f, screen.x * 0.7f, screen.y * 0.7f}, c);
    const float size = std::max(screen.y * 0.035f, adlayout::kMinTextSize);
    // Rounding up shows 1 while a fraction of a second is left.
    const int seconds = static_cast<int>(std::ceil(ad.secondsLeft()));
    if (ad.kind == AdKind::Rewarded) {
        // The countdown is the point of a rewarded video: the player sees what is left.
        const Rect bar{0, screen.y - size * 0.4f, screen.x, size * 0.4f};
        // A duration of zero counts as a full bar, which avoids dividing by zero.
        const float done = ad.durationSeconds > 0 ? ad.elapsedSeconds / ad.durationSeconds : 1;
        draw2d::fillRect(bar, c.text * 0.25f);
        draw2d::fillRect({bar.x, bar.y, bar.w * std::min(done, 1.0f), bar.h}, c.accent);
        draw2d::text({size, size}, "Reward in " + std::to_string(seconds) + " s", size, c.text);
    }
    if (ad.closeVisible()) {
        closeButton(c);
    } else {
        const Rect r = adlayout::closeButtonRect(screen);
        // The button is still hidden, so some of the delay is left and this rounds up to at least
        // 1.
        const int wait = static_cast<int>(std::ceil(ad.closeDelaySeconds - ad.elapsedSeconds));
        draw2d::textCentered(r, std::to_string(wait), r.h * 0.5f, c.text * 0.7f);
    }
}

}  // namespace

void drawAdOverlay() {
    for (NativeAdView* view : World::get().findObjectsOfType<NativeAdView>()) {
        // The hasAd test must come before creative() is dereferenced.
        if (view->enabled() && view->hasAd())
            card(screenRectOf(view->gameObject()), *view->creative());
    }
    // banners() returns a copy, which the loop keeps alive until it ends.
    for (const AdSdk::ShownBanner& b : AdSdk::banners()) banner(b);
    if (const AdSdk::FullScreenAd* ad = AdSdk::fullScreenAd()) fullScreen(*ad);
}

namespace {
class AdOverlayHook final : public EngineSystem {
public:
    void render() override {
        if (draw2d::active()) drawAdOverlay();
    }
};
}  // namespace

void installAdOverlay() {
    // The world gets a pointer for use in later frames, so the hook must outlive this call.
    static AdOverlayHook hook;
    World::get().addSystem(&hook);
}

}  // namespace mud
