#pragma once

#include <string>
#include <vector>

#include "engine/core/input.h"
#include "engine/core/registry.h"

namespace mud {
class CarController;
}

namespace mud::game {

// Shows one camera view at a time and steps to the next on `key` (or `next()` from a button).
// A view is an object, a camera and whatever goes with it, switched on alone. While a view
// listed in `parkIn` is on, `vehicle` takes no input from the player and holds its brakes, so
// the arrow keys belong to that view's camera.
class ViewSwitch : public Component {
public:
    static void describe(Schema<ViewSwitch>& s);

    std::vector<Ref<GameObject>> views;
    std::string key = "C";
    int current = 0;  // the view shown at start, then the one on show
    Ref<CarController> vehicle;
    std::vector<Ref<GameObject>> parkIn;

    void next();
    void show(int index);

    void start() override;
    void update() override;

private:
    void park(bool parked);
    Key key_ = Key::None;
    bool parks(const GameObject* view) const;
};

}  // namespace mud::game
