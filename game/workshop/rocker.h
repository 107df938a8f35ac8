#pragma once

#include "engine/core/registry.h"
#include "engine/math/vec.h"

namespace mud::game {

// Works a machine joint to and fro about one of its local axes, easing at both ends, the way
// an operator would: from `from` to `to` degrees and back once every `period` seconds of game
// time. The other two angles keep the values the scene gave the joint. Updates run in scene
// order: a component that holds the joint inside its limits goes after the joint in the
// scene file, so that it has the last word.
class Rocker : public Component {
public:
    enum class Axis { X, Y, Z };
    static void describe(Schema<Rocker>& s);

    Axis axis = Axis::X;
    float from = 0;
    float to = 90;
    float period = 4;
    float phase = 0;  // where in the period it starts, 0 to 1

    // The angle at `seconds` into the rocking.
    float angleAt(float seconds) const;

    void start() override;
    void update() override;

private:
    Vec3 rest_;
    float elapsed_ = 0;
    bool valid_ = false;
};

}  // namespace mud::game
