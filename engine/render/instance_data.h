#pragma once

namespace mud {

// One drawn instance as the mesh shader reads it.
struct InstanceData {
    float model[16];
    float tint[4];
};

}  // namespace mud
