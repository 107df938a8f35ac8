/*
 * Start-up, the polled key and outside calls to next() all end in show(), where `current` moves,
 * objects are switched and the vehicle is parked or released. Because `parkIn` is consulted on
 * each successful switch, parking follows the view on show and needs no flag of its own. update()
 * relies on the key that start() resolved from its name.
 */
#include "game/workshop/view_switch.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/vehicle/car_controller.h"

namespace mud::game {

void ViewSwitch::describe(Schema<ViewSwitch>& s) {
    s.field("views", &ViewSwitch::views);
    s.field("key", &ViewSwitch::key);
    s.field("current", &ViewSwitch::current);
    s.field("vehicle", &ViewSwitch::vehicle);
    s.field("parkIn", &ViewSwitch::parkIn);
    s.method("next", &ViewSwitch::next);
    s.method("show", &ViewSwitch::show);
}

void ViewSwitch::start() {
    const std::string where = gameObject().path() + ": ViewSwitch";
    key_ = keyFromName(key);
    // An empty name is allowed and means no key; only a non-empty name that resolves to nothing is
    // an error.
    if (!key.empty() && key_ == Key::None) {
        Log::error(where + ".key '" + key + "' is not a key name");
    }
    if (views.empty()) {
        Log::error(where + " has no views");
        return;
    }
    // With 3 views, a `current` of 7 becomes 2. The empty check above keeps the upper bound from
    // being -1.
    show(std::clamp(current, 0, static_cast<int>(views.size()) - 1));
}

void ViewSwitch::update() {
    if (key_ != Key::None && Input::getKeyDown(key_)) next();
}

void ViewSwitch::next() {
    if (!views.empty()) show((current + 1) % static_cast<int>(views.size()));
}

void ViewSwitch::show(int index) {
    if (index < 0 || index >= static_cast<int>(views.size())) {
        Log::error(gameObject().path() + ": ViewSwitch has no view " + std::to_string(index) +
                   " (it has " + std::to_string(views.size()) + ")");
        return;
    }
    // Stored before the unset check, so next() can step past an unset entry.
    current = index;
    // Off first, so two cameras are never on together.
    for (int i = 0; i < static_cast<int>(views.size()); ++i) {
        if (i != index && views[i]) views[i]->setActive(false);
    }
    GameObject* view = views[index].get();
    if (!view) {
        logUnset("views[" + std::to_string(index) + "]");
        return;
    }
    view->setActive(true);
    park(parks(view));
}

bool ViewSwitch::parks(const GameObject* view) const {
    return std::any_of(parkIn.begin(), parkIn.end(),
                       [view](const Ref<GameObject>& p) { return p.get() == view; });
}

void ViewSwitch::park(bool parked) {
    if (!vehicle) {
        if (!parkIn.empty()) logUnset("vehicle");
        return;
    }
    if (parked) {
        vehicle->inputSource = CarController::InputSource::Code;
        vehicle->setInput(0, 0, 1, true);
    } else {
        vehicle->inputSource = CarController::InputSource::Player;
    }
}

}  // namespace mud::game
