/*
 * Paints the active widgets each time draw is called, reading their fields afresh and changing
 * none of them. Objects come from UISystem in draw order, so later ones cover earlier ones. An
 * object's rectangle is worked out once, then adjusted for a press and for the image's scale. A
 * button's press also shrinks a label or icon one level below it. Between calls only the list of
 * sprite names already reported survives.
 */
#include "engine/render/ui_renderer.h"

#include <algorithm>

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/render/draw2d.h"
#include "engine/render/overlay.h"
#include "engine/render/overlay_draw.h"
#include "engine/render/sprites.h"
#include "engine/ui/widgets.h"

namespace mud {
namespace {

constexpr float kCornerRadius = 10.0f;  // reference pixels
constexpr float kPressedInset = 0.03f;  // a pressed button shrinks by this share

Color times(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

float scaleOf(const GameObject& o) {
    const Canvas* canvas = o.getComponentInParent<Canvas>();
    return canvas ? canvas->scaleFactor() : 1.0f;
}

// Both sides must reach 95 percent, so a backdrop a few pixels short still counts and gets square
// corners. On 1920 by 1080 the limits are 1824 and 1026.
bool coversScreen(const Rect& r) {
    return r.w >= 0.95f * static_cast<float>(Screen::width()) &&
           r.h >= 0.95f * static_cast<float>(Screen::height());
}

// Scaled about its centre.
Rect scaled(const Rect& r, float k) {
    const float w = r.w * std::max(k, 0.0f), h = r.h * std::max(k, 0.0f);
    return {r.x + (r.w - w) / 2, r.y + (r.h - h) / 2, w, h};
}

Color lightened(Color c, float k) {
    k = std::clamp(k, 0.0f, 1.0f);
    // Alpha rises too: with k 0.5, an alpha of 0.2 becomes 0.6.
    return {c.r + (1 - c.r) * k, c.g + (1 - c.g) * k, c.b + (1 - c.b) * k, c.a + (1 - c.a) * k};
}

// The share comes off each of the four sides: 0.03 of a width of 200 takes 6 left and right and
// leaves 188.
Rect inset(const Rect& r, float share) {
    float dx = r.w * share, dy = r.h * share;
    return {r.x + dx, r.y + dy, r.w - 2 * dx, r.h - 2 * dy};
}

// The Button on this object or, for a label or icon inside a button, on its parent.
const Button* owningButton(const GameObject& o) {
    // A disabled button is returned as well, so callers check its state themselves.
    if (const Button* b = o.getComponent<Button>()) return b;
    return o.parent() ? o.parent()->getComponent<Button>() : nullptr;
}

}  // namespace

void UiRenderer::draw(Overlay& overlay) {
    setWidgetLayer(true);
    drawWidgets(overlay);
    setWidgetLayer(false);
}

void UiRenderer::drawWidgets(Overlay& overlay) {
    for (GameObject* o : UISystem::get().drawOrder()) {
        Rect r = screenRectOf(*o);
        const float scale = scaleOf(*o);
        const Button* button = o->getComponent<Button>();
        const Button* owner = owningButton(*o);
        const bool pressed = owner && owner->isActiveAndEnabled() && owner->pressed();
        if (pressed) r = inset(r, kPressedInset);

        if (const Image* img = o->getComponent<Image>(); img && img->isActiveAndEnabled()) {
            Color c = lightened(img->color, img->highlight);
            // The image's scale applies to the image alone; r is put back afterwards for the
            // slider and text.
            const Rect outer = r;
            if (img->scale != 1) r = scaled(r, img->scale);
            if (button && button->isActiveAndEnabled()) {
                c = times(c, !button->interactable ? button->disabledColor
                             : button->pressed()   ? button->pressedColor
                                                   : button->normalColor);
            }
            if (img->sprite.empty()) {
                // The radius is capped at a quarter of the shorter side: at scale 1, a box of 100
                // by 24 gets 6 instead of 10.
                float round = coversScreen(r)
                                  ? 0.0f
                                  : std::min(kCornerRadius * scale, std::min(r.w, r.h) * 0.25f);
                // Drawn before the face, and skipped for faint buttons, through which it would
                // show.
                if (button && !pressed && c.a > 0.5f) {
                    Rect shadow{r.x, r.y + 3 * scale, r.w, r.h};
                    draw2d::fillRect(shadow, {0, 0, 0, 0.28f * c.a}, round);
                }
                float fill = std::clamp(img->fillAmount, 0.0f, 1.0f);
                draw2d::fillRect({r.x, r.y, r.w * fill, r.h}, c, round);
            } else if (!drawSprite(img->sprite, r, c, std::clamp(img->fillAmount, 0.0f, 1.0f),
                                   img->rotation)) {
                // Reported once per name; otherwise each draw would log it again.
                if (std::find(reportedSprites_.begin(), reportedSprites_.end(), img->sprite) ==
                    reportedSprites_.end()) {
                    reportedSprites_.push_back(img->sprite);
                    Log::error("render: unknown sprite '" + img->sprite + "' on " + o->path() +
                               "; drawing a plain rectangle");
                }
                draw2d::fillRect(r, c, std::min(kCornerRadius * scale, std::min(r.w, r.h) * 0.25f));
            }
            r = outer;
        }

        if (const Slider* s = o->getComponent<Slider>(); s && s->isActiveAndEnabled()) {
            const Image* img = o->getComponent<Image>();
            Color fillColor = img ? img->color : Color{1.0f, 0.62f, 0.12f, 1};
            // Brightened by a quarter, capped at 1, to stand out from the image behind.
            if (img)
                fillColor = {std::min(fillColor.r * 1.25f, 1.0f),
                             std::min(fillColor.g * 1.25f, 1.0f),
                             std::min(fillColor.b * 1.25f, 1.0f), 1};
            float range = s->maxValue - s->minValue;
            // Also holds when minValue exceeds maxValue: from 10 to 0, a value of 8 gives -2 / -10
            // = 0.2. Equal ends would divide by zero, hence the check.
            float t = range != 0 ? std::clamp((s->value() - s->minValue) / range, 0.0f, 1.0f) : 0;
            float th = std::max(r.h * 0.36f, 4.0f);
            Rect track{r.x, r.y + (r.h - th) * 0.5f, r.w, th};
            draw2d::fillRect(track, {0, 0, 0, 0.45f}, th * 0.5f);
            draw2d::fillRect({track.x, track.y, track.w * t, track.h}, fillColor, th * 0.5f);
            float knob = std::max(r.h * 0.5f, 6.0f);
            // x + w * t mirrors how UISystem turns a pointer position into a value, so the knob
            // follows the pointer during a drag.
            Vec2 at{r.x + r.w * t, r.y + r.h * 0.5f};
            draw2d::fillCircle({at.x, at.y + 2 * scale}, knob, {0, 0, 0, 0.3f});
            draw2d::fillCircle(at, knob,
                               s->interactable ? Color{1, 1, 1, 1} : Color{0.7f, 0.7f, 0.7f, 1});
        }

        if (const Text* t = o->getComponent<Text>(); t && t->isActiveAndEnabled()) {
            Color c = t->color;
            if (owner && !owner->interactable) c.a *= 0.6f;
            auto align = t->alignment == Text::Align::Left    ? Overlay::Align::Left
                         : t->alignment == Text::Align::Right ? Overlay::Align::Right
                                                              : Overlay::Align::Center;
            // Labels on buttons and large headings read better in bold.
            bool bold = owner != nullptr || t->fontSize >= 40;
            overlay.textBlock(r, t->text, t->fontSize * scale, c, align, bold, false, t->outline);
        }
    }
}

}  // namespace mud
