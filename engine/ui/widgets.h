#pragma once

#include <string>
#include <vector>

#include "engine/core/registry.h"
#include "engine/core/schema.h"
#include "engine/core/world.h"

namespace mud {

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;  // pixels, origin top left
    bool contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x < x + w && p.y < y + h; }
};

// The root of a user interface. Children lay out against a reference resolution that
// scales with the screen: by height on screens at least as wide as it (landscape phones
// differ mostly in width), by width on narrower ones, so nothing falls off the sides.
class Canvas : public Component {
public:
    static void describe(Schema<Canvas>& s);
    Vec2 referenceResolution{1280, 720};
    int sortOrder = 0;
    float scaleFactor() const;
};

// Anchored rectangle of a UI object, relative to its parent's rectangle (the screen for a
// Canvas). Anchors and pivot in 0..1 with y down; offsets in reference pixels.
class RectTransform : public Component {
public:
    static void describe(Schema<RectTransform>& s);
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};
    // On screen, in pixels.
    Rect screenRect() const;
};

// Screen rectangle of any UI object: its RectTransform, or its parent's, or the screen.
Rect screenRectOf(const GameObject& o);

class Image : public Component {
public:
    static void describe(Schema<Image>& s);
    std::string sprite;  // a named sprite drawn procedurally, or "" for a plain rectangle
    Color color{1, 1, 1, 1};
    float fillAmount = 1.0f;  // radial and horizontal fills
    bool raycastTarget = true;
    // How it is drawn, not where it lies: a sprite turned clockwise by `rotation` degrees,
    // scaled about its centre, and `highlight` (0 to 1) of the way to white and opaque.
    float rotation = 0;
    float scale = 1;
    float highlight = 0;
};

// Hides its object once the screen has been touched: for hints about keys, which a player on
// a phone has none of.
class KeyboardHint : public Component {
public:
    static void describe(Schema<KeyboardHint>&) {}
    void update() override;
};

class Text : public Component {
public:
    enum class Align { Left, Center, Right };
    static void describe(Schema<Text>& s);
    std::string text;
    float fontSize = 28;
    Color color{1, 1, 1, 1};
    Align alignment = Align::Center;
    Color outline{0, 0, 0, 0};  // drawn round every glyph when it has some alpha
};

class Button : public Component {
public:
    static void describe(Schema<Button>& s);
    bool interactable = true;
    std::vector<Binding> onClick;
    Color normalColor{1, 1, 1, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    // Calls the bindings, as a pointer release on the button would.
    void click();
    bool pressed() const { return pressed_; }
    void setInteractable(bool on) { interactable = on; }

private:
    friend class UISystem;
    bool pressed_ = false;
};

class Slider : public Component {
public:
    static void describe(Schema<Slider>& s);
    float minValue = 0;
    float maxValue = 1;
    bool interactable = true;
    std::vector<Binding> onValueChanged;  // receives the new value when bound with no argument
    std::vector<Binding> onPointerDown;
    std::vector<Binding> onPointerUp;
    float value() const { return value_; }
    // Clamps to [minValue, maxValue] and notifies onValueChanged when it changes.
    void setValue(float v);
    bool held() const { return held_; }
    void pointerDown();
    void pointerUp();

private:
    friend class UISystem;
    float value_ = 0;
    bool held_ = false;
};

// Pointer routing for the widgets: a press finds the top-most active, interactable button or
// slider under the pointer; a release on the same button clicks it.
class UISystem : public EngineSystem {
public:
    static UISystem& get();
    void beginFrame() override;
    // The top-most active widget object under a screen point (drawing order: later siblings
    // and deeper objects on top; canvases by sortOrder).
    GameObject* hitTest(Vec2 point) const;
    // Every active UI object in drawing order; the renderer draws them in this order.
    std::vector<GameObject*> drawOrder() const;
    // True when the pointer is over an interactable widget (gameplay ignores such touches).
    bool pointerOverUI() const { return pointerOverUI_; }
    // An overlay owns the pointer (a full-screen ad): while set, no widget is pressed, held or
    // clicked, and pointerOverUI() reads true so gameplay leaves the pointer alone as well.
    void setPointerCaptured(bool captured);
    bool pointerCaptured() const { return captured_; }

private:
    bool captured_ = false;
    Ref<Button> pressedButton_;
    Ref<Slider> heldSlider_;
    bool pointerOverUI_ = false;
};

void registerUITypes();

}  // namespace mud
