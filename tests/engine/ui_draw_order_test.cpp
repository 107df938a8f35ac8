/*
 * Builds one small scene and compares UISystem's draw order with a full expected list after each
 * step in a chain of changes. The steps are cumulative: each list assumes every earlier change is
 * still in force, so the cases cannot be reordered or dropped alone.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/world.h"
#include "engine/ui/widgets.h"
#include "support/process_state.h"

namespace mud::test {
namespace {

// The UI draws canvas by canvas: by sort order, ties in scene order; a canvas inside another
// draws with its outer one; a switched-off object or a disabled canvas draws nothing.
TEST(UIDrawOrder, CanvasesDrawBySortOrderThenSceneOrderAndNestedOnesWithTheirOuter) {
    resetEngine();
    World& w = World::get();
    auto canvas = [&](const char* name, int sortOrder, GameObject* parent = nullptr) {
        GameObject* o = w.createObject(name, parent);
        o->addComponent<Canvas>().sortOrder = sortOrder;
        return o;
    };
    GameObject* hud = canvas("Hud", 1);
    GameObject* label = w.createObject("Label", hud);
    // Its -5 is the lowest order here, yet it stays behind Label: a nested canvas keeps its place
    // inside Hud.
    GameObject* inner = canvas("Inner", -5, hud);
    GameObject* menu = canvas("Menu", 0);
    // Ties with Hud at 1 and is created later, so it follows Hud and everything in it.
    GameObject* popup = canvas("Popup", 1);
    // Off and Disabled have the lowest orders among the roots, so they would head the first list
    // if they were drawn.
    GameObject* off = canvas("Off", -1);
    GameObject* disabled = canvas("Disabled", -2);
    off->setActive(false);
    disabled->getComponent<Canvas>()->setEnabled(false);

    struct Case {
        const char* what;
        std::function<void()> change;
        std::vector<GameObject*> order;
    };
    const std::vector<Case> cases = {
        {"by sort order, ties in scene order", [] {}, {menu, hud, label, inner, popup}},
        {"a canvas switched on",
         [&] { off->setActive(true); },
         {off, menu, hud, label, inner, popup}},
        {"a canvas enabled",
         [&] { disabled->getComponent<Canvas>()->setEnabled(true); },
         {disabled, off, menu, hud, label, inner, popup}},
        {"a sort order raised",
         [&] { menu->getComponent<Canvas>()->sortOrder = 2; },
         {disabled, off, hud, label, inner, popup, menu}},
        {"an outer canvas switched off",
         [&] { hud->setActive(false); },
         {disabled, off, popup, menu}},
        {"a root moved before another by reparenting",
         [&] {
             hud->setActive(true);
             // Under Disabled, whose order is -2, Popup's own order of 1 no longer places it among
             // the roots: it now draws before Off at -1.
             popup->setParent(disabled);
         },
         {disabled, popup, off, hud, label, inner, menu}},
    };
    for (const Case& c : cases) {
        c.change();
        EXPECT_EQ(UISystem::get().drawOrder(), c.order) << c.what;
    }
}

}  // namespace
}  // namespace mud::test
