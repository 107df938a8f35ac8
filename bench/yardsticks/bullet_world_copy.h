#pragma once

#include <memory>
#include <vector>

#include "engine/math/vec.h"

namespace mud {

// The gameplay benchmark's yardstick: a copy of the physics world as it stands, every
// collision object, body, joint and raycast vehicle with shapes of its own, stepped on Bullet
// directly with none of our components in between. Driven with the controls our vehicles
// had, step by step, it drives the way ours did. The objects our code moves (kinematic bodies
// such as traffic, colliders without a body such as walkers and their triggers) are moved in
// the copy too, to the poses ours had, as a program on Bullet alone would have to move them.
class BulletWorldCopy {
public:
    // One wheel's engine force, brake and steering, in Bullet's own units.
    struct Wheel {
        float engineForce = 0;
        float brake = 0;
        float steering = 0;
    };
    using Controls = std::vector<std::vector<Wheel>>;  // by vehicle, then wheel
    // A pose our code gave an object it moves: which of the copy's objects, and where.
    struct Move {
        int object = 0;
        float pose[16] = {};  // column-major, as Bullet hands it out
    };
    using Moves = std::vector<Move>;

    struct Counts {
        int staticObjects = 0;  // colliders with no body, triggers included
        int bodies = 0;
        int joints = 0;
        int vehicles = 0;
        int skipped = 0;  // objects of a kind the copy does not know
    };

    // Copies the physics world now. The copy owns everything it holds: the scene may go on,
    // change and unload while it lives.
    BulletWorldCopy();
    ~BulletWorldCopy();
    BulletWorldCopy(const BulletWorldCopy&) = delete;
    BulletWorldCopy& operator=(const BulletWorldCopy&) = delete;

    // What our world's vehicles are set to now.
    static Controls currentControls();

    // The objects our world moved since the last call (or since the copy was made), with
    // their poses now, for step.
    Moves takeMoves();

    // Moves the objects as given, as a Bullet program does (a kinematic body's pose is set
    // and the step picks it up; a collision object's bounds are refreshed as well).
    void move(const Moves& moves);
    // One fixed step with the vehicles set as given (vehicles past the end keep theirs).
    void step(float dt, const Controls& controls);

    Counts counts() const;
    // The first vehicle's chassis, to see the copy went where ours did.
    Vec3 firstVehiclePosition() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace mud
