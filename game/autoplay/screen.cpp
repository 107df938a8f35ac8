/*
 * Searches the live widgets by click binding on each call, keeping nothing between calls. A caller
 * gets a button from `button`, asks `pressable` whether a press would land, and reads its caption
 * through `label`, which falls back on the object's name when `textUnder` finds nothing.
 */
#include "game/autoplay/screen.h"

#include "engine/ads/ad_sdk.h"
#include "engine/core/world.h"

namespace mud::game {

namespace {

bool bound(const Button& b, std::string_view component, std::string_view method, const Arg& arg) {
    for (const Binding& binding : b.onClick) {
        if (binding.component != component || binding.method != method) continue;
        // An empty `arg` accepts a binding with any argument; otherwise the held type must agree
        // as well as the value.
        if (std::holds_alternative<std::monostate>(arg) || binding.arg == arg) return true;
    }
    return false;
}

}  // namespace

Button* Screen::button(std::string_view component, std::string_view method, const Arg& arg,
                       const GameObject* within) {
    const std::vector<Button*> buttons = within ? within->getComponentsInChildren<Button>()
                                                : World::get().findObjectsOfType<Button>();
    for (Button* b : buttons) {
        // A button that is on show but not interactable is still returned, so finding one does not
        // mean it can be pressed.
        if (b->isActiveAndEnabled() && bound(*b, component, method, arg)) return b;
    }
    return nullptr;
}

bool Screen::pressable(const Button& button) {
    return button.isActiveAndEnabled() && button.interactable && !AdSdk::takesPointer();
}

std::string Screen::label(const Button& button) {
    std::string text = textUnder(button.gameObject());
    return text.empty() ? button.gameObject().name() : text;
}

std::string Screen::textUnder(const GameObject& object) {
    const Text* text = object.getComponentInChildren<Text>();
    return text ? text->text : "";
}

}  // namespace mud::game
