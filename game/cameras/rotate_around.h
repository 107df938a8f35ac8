#pragma once

#include "engine/core/registry.h"

namespace mud::game {

// Circles the point where its target stood at start, about the world vertical, facing it.
class RotateAround : public Component {
public:
    static void describe(Schema<RotateAround>& s);

    Ref<GameObject> target;
    float speedMod = 10;  // turns 20 x speedMod degrees per second
    Vec3 point;           // the centre, captured once at start

    void start() override;
    void update() override;

private:
    bool hasCentre_ = false;
};

}  // namespace mud::game
