/*
 * Lays out the UI widgets and routes the pointer to them. A widget's rectangle is computed on
 * demand by walking up the parents towards the canvas, and nothing here caches it. UISystem builds
 * one draw order that both drawing and hit testing use, so the object painted last is the first to
 * be hit. On a press beginFrame remembers one button or one slider, feeds a held slider while the
 * pointer stays down, and clears both on release; setPointerCaptured can cut that short.
 */
#include "engine/ui/widgets.h"

#include <algorithm>

#include "engine/core/input.h"
#include "engine/core/log.h"

namespace mud {

void Canvas::describe(Schema<Canvas>& s) {
    s.field("referenceResolution", &Canvas::referenceResolution);
    s.field("sortOrder", &Canvas::sortOrder);
}

// The smaller ratio wins, so a layout of the reference size fits on both axes: 1920 by 1080 shown
// on 1440 by 1080 gives min(1, 0.75) = 0.75. A reference side of zero or less turns scaling off.
float Canvas::scaleFactor() const {
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1.0f;
    return std::min(static_cast<float>(Screen::height()) / referenceResolution.y,
                    static_cast<float>(Screen::width()) / referenceResolution.x);
}

void RectTransform::describe(Schema<RectTransform>& s) {
    s.field("anchorMin", &RectTransform::anchorMin);
    s.field("anchorMax", &RectTransform::anchorMax);
    s.field("pivot", &RectTransform::pivot);
    s.field("anchoredPosition", &RectTransform::anchoredPosition);
    s.field("sizeDelta", &RectTransform::sizeDelta);
}

namespace {
float canvasScale(const GameObject& o) {
    const Canvas* c = o.getComponentInParent<Canvas>();
    return c ? c->scaleFactor() : 1.0f;
}
Rect screenRectAll() {
    return {0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
}
}  // namespace

// Each axis spans its anchors' share of the parent plus the scaled sizeDelta, placed so that the
// pivot lands on the reference point. With a parent 800 wide at x 0, anchors 0 and 1, pivot 0.5,
// anchoredPosition 0, sizeDelta -20 and scale 2, the width is 760, the reference point 400 and the
// left edge 20. On a Canvas object these fields are ignored and the whole screen is used.
Rect RectTransform::screenRect() const {
    const GameObject& o = gameObject();
    Rect p = o.getComponent<Canvas>() || !o.parent() ? screenRectAll() : screenRectOf(*o.parent());
    if (o.getComponent<Canvas>()) return p;
    float k = canvasScale(o);
    float w = (anchorMax.x - anchorMin.x) * p.w + sizeDelta.x * k;
    float h = (anchorMax.y - anchorMin.y) * p.h + sizeDelta.y * k;
    float refX = p.x + lerpf(anchorMin.x, anchorMax.x, pivot.x) * p.w;
    float refY = p.y + lerpf(anchorMin.y, anchorMax.y, pivot.y) * p.h;
    float px = refX + anchoredPosition.x * k;
    float py = refY + anchoredPosition.y * k;
    return {px - pivot.x * w, py - pivot.y * h, w, h};
}

// An object without a RectTransform passes its parent's rectangle on unchanged; the climb ends
// with the whole screen at a Canvas or when no parent is left.
Rect screenRectOf(const GameObject& o) {
    if (o.getComponent<Canvas>()) return screenRectAll();
    if (auto* rt = o.getComponent<RectTransform>()) return rt->screenRect();
    return o.parent() ? screenRectOf(*o.parent()) : screenRectAll();
}

void Image::describe(Schema<Image>& s) {
    s.field("sprite", &Image::sprite);
    s.field("color", &Image::color);
    s.field("fillAmount", &Image::fillAmount);
    s.field("raycastTarget", &Image::raycastTarget);
    s.field("rotation", &Image::rotation);
    s.field("scale", &Image::scale);
    s.field("highlight", &Image::highlight);
}

void Text::describe(Schema<Text>& s) {
    s.field("text", &Text::text);
    s.field("fontSize", &Text::fontSize);
    s.field("color", &Text::color);
    s.field("alignment", &Text::alignment,
            {{"Left", Align::Left}, {"Center", Align::Center}, {"Right", Align::Right}});
    s.field("outline", &Text::outline);
}

void Button::describe(Schema<Button>& s) {
    s.field("interactable", &Button::interactable);
    s.field("onClick", &Button::onClick);
    s.field("normalColor", &Button::normalColor);
    s.field("pressedColor", &Button::pressedColor);
    s.field("disabledColor", &Button::disabledColor);
    s.method("click", &Button::click);
}

void Button::click() {
    if (!interactable || !isActiveAndEnabled()) return;
    callBindings(onClick);
}

void Slider::describe(Schema<Slider>& s) {
    s.field("value", &Slider::value_);
    s.field("minValue", &Slider::minValue);
    s.field("maxValue", &Slider::maxValue);
    s.field("interactable", &Slider::interactable);
    s.field("onValueChanged", &Slider::onValueChanged);
    s.field("onPointerDown", &Slider::onPointerDown);
    s.field("onPointerUp", &Slider::onPointerUp);
    s.method("setValue", &Slider::setValue);
}

void Slider::setValue(float v) {
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = clampf(v, lo, hi);
    // A drag sends a value each frame, but listeners hear only of changes. Because value_ is
    // stored before the call, a handler that sets the same value again does not loop.
    if (v == value_) return;
    value_ = v;
    callBindings(onValueChanged, Arg{v});
}

void Slider::pointerDown() {
    held_ = true;
    callBindings(onPointerDown);
}

void Slider::pointerUp() {
    held_ = false;
    callBindings(onPointerUp);
}

// ---- pointer routing ----

UISystem& UISystem::get() {
    static UISystem s;
    return s;
}

namespace {
void collect(GameObject& o, std::vector<GameObject*>& out) {
    // An inactive object takes its whole subtree out with it. Parents come before children, so
    // children are painted over them.
    if (!o.activeInHierarchy()) return;
    out.push_back(&o);
    for (size_t i = 0; i < o.childCount(); ++i) collect(*o.child(i), out);
}
}  // namespace

std::vector<GameObject*> UISystem::drawOrder() const {
    std::vector<Canvas*> canvases = World::get().findObjectsOfType<Canvas>();
    // An object's first canvas stands for it; nested canvases draw with their outer one.
    std::erase_if(canvases, [](Canvas* c) {
        const GameObject& o = c->gameObject();
        return o.getComponent<Canvas>() != c || !c->isActiveAndEnabled() ||
               (o.parent() && o.parent()->getComponentInParent<Canvas>());
    });
    // Stable, so canvases with equal sortOrder keep the order in which they were found. The
    // sortOrder of a nested canvas has no effect, as it was removed above.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](Canvas* a, Canvas* b) { return a->sortOrder < b->sortOrder; });
    std::vector<GameObject*> out;
    for (Canvas* c : canvases) collect(c->gameObject(), out);
    return out;
}

GameObject* UISystem::hitTest(Vec2 point) const {
    auto order = drawOrder();
    // Backwards, so the topmost object is tried first. Text alone is not a target, and a press on
    // it falls through to what lies beneath.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        GameObject* o = *it;
        bool target = false;
        if (auto* img = o->getComponent<Image>();
            img && img->isActiveAndEnabled() && img->raycastTarget)
            target = true;
        if (auto* b = o->getComponent<Button>(); b && b->isActiveAndEnabled()) target = true;
        if (auto* s = o->getComponent<Slider>(); s && s->isActiveAndEnabled()) target = true;
        if (target && screenRectOf(*o).contains(point)) return o;
    }
    return nullptr;
}

void UISystem::setPointerCaptured(bool captured) {
    captured_ = captured;
    pointerOverUI_ = captured;
    if (!captured) return;
    // What the pointer held when the overlay came up is let go, without a click.
    if (Button* b = pressedButton_.get()) b->pressed_ = false;
    // The slider still gets pointerUp, so a listener that saw the press also sees its end.
    if (Slider* s = heldSlider_.get()) s->pointerUp();
    pressedButton_.reset();
    heldSlider_.reset();
}

void UISystem::beginFrame() {
    if (captured_) return;
    const Vec2 p = Input::mousePosition();
    GameObject* hit = nullptr;
    bool needHit = Input::getMouseButtonDown(0) || Input::getMouseButtonUp(0);
    if (needHit) hit = hitTest(p);
    // The handler is the hit object or its nearest ancestor with a button or slider.
    auto findButton = [](GameObject* o) -> Button* {
        for (; o; o = o->parent()) {
            if (auto* b = o->getComponent<Button>(); b && b->isActiveAndEnabled()) return b;
            // Checked after the button, so one on the canvas object itself still counts, but the
            // search goes no further up.
            if (o->getComponent<Canvas>()) break;
        }
        return nullptr;
    };
    auto findSlider = [](GameObject* o) -> Slider* {
        for (; o; o = o->parent()) {
            if (auto* s = o->getComponent<Slider>(); s && s->isActiveAndEnabled()) return s;
            if (o->getComponent<Canvas>()) break;
        }
        return nullptr;
    };
    auto sliderValueAt = [](Slider& s, Vec2 point) {
        Rect r = screenRectOf(s.gameObject());
        float t = r.w > 0 ? clampf((point.x - r.x) / r.w, 0, 1) : 0;
        return lerpf(s.minValue, s.maxValue, t);
    };

    // pointerOverUI_ is settled at the press and kept until release unless a capture intervenes,
    // so a drag that begins on a widget stays with the UI and one that begins outside stays
    // outside.
    if (Input::getMouseButtonDown(0)) {
        pointerOverUI_ = false;
        if (Button* b = findButton(hit); b && b->interactable) {
            pressedButton_ = b;
            b->pressed_ = true;
            pointerOverUI_ = true;
        } else if (Slider* s = findSlider(hit); s && s->interactable) {
            heldSlider_ = s;
            pointerOverUI_ = true;
            s->pointerDown();
            s->setValue(sliderValueAt(*s, p));
        } else if (hit) {
            pointerOverUI_ = true;
        }
    } else if (Input::getMouseButton(0)) {
        // No hit test here: a held slider follows the pointer even outside its rectangle.
        if (Slider* s = heldSlider_.get()) s->setValue(sliderValueAt(*s, p));
    }
    // A separate if, so a press and release within one frame still click.
    if (Input::getMouseButtonUp(0)) {
        if (Button* b = pressedButton_.get()) {
            b->pressed_ = false;
            // A click counts only when released over the same button; sliding off cancels it.
            if (findButton(hit) == b) b->click();
        }
        if (Slider* s = heldSlider_.get()) s->pointerUp();
        pressedButton_.reset();
        heldSlider_.reset();
        pointerOverUI_ = false;
    }
}

void KeyboardHint::update() {
    if (Input::touchScreenUsed()) gameObject().setActive(false);
}

void registerUITypes() {
    Registry& r = Registry::get();
    r.add<Canvas>("Canvas");
    r.add<RectTransform>("RectTransform");
    r.add<Image>("Image");
    r.add<Text>("Text");
    r.add<Button>("Button");
    r.add<Slider>("Slider");
    r.add<KeyboardHint>("KeyboardHint");
    // The world gets a pointer to a function-local static, which lives until the program ends.
    World::get().addSystem(&UISystem::get());
}

}  // namespace mud
