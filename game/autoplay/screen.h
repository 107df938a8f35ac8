#pragma once

#include <string>
#include <string_view>

#include "engine/core/schema.h"
#include "engine/ui/widgets.h"

namespace mud::game {

// What a player sees and can press. Buttons are found by what they do (the component method
// their click calls, and its argument), not by where the scene puts them, so a re-laid menu
// still plays.
class Screen {
public:
    Screen() = delete;

    // The first button on show bound to `component`.`method` (with `arg`, unless it is
    // empty), in the scene on show or, with `within`, under that object.
    static Button* button(std::string_view component, std::string_view method, const Arg& arg = {},
                          const GameObject* within = nullptr);
    // A press would land: the button is on show and interactable, and no full-screen ad
    // covers the screen.
    static bool pressable(const Button& button);
    // The text written on a button, or its object's name when it carries none.
    static std::string label(const Button& button);
    // The first text under `object`, or "".
    static std::string textUnder(const GameObject& object);
};

}  // namespace mud::game
