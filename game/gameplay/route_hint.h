#pragma once

#include <vector>

#include "engine/core/registry.h"
#include "engine/ui/widgets.h"

namespace mud::game {

// A small arrow at the top of the screen that points the way the road goes next, on the
// levels where the road is hard to read (track levels at night, the town). It turns `arrow`
// towards the point `lookAhead` metres further along the active level's route, and hides its
// own object on the other levels.
class RouteHint : public Component {
public:
    static void describe(Schema<RouteHint>& s);

    Ref<Image> arrow;
    std::vector<Ref<GameObject>> routes;  // one a level, its children the route's points
    std::vector<int> levels;              // where the hint is shown
    float lookAhead = 40.0f;

    // Degrees from straight ahead to the road ahead, clockwise (right) positive.
    float bearing() const { return bearing_; }

    void start() override;
    void update() override;

private:
    bool findPoints();
    Ref<GameObject> car_;  // looked up once: a walk of the whole scene is no per-frame cost
    std::vector<Vec3> points_;
    std::vector<float> legs_;  // each leg's length, points_[i] to points_[i + 1]
    float bearing_ = 0;
};

}  // namespace mud::game
