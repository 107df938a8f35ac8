#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace mud {

// What the ground under a wheel is made of. Every collider carries one; a terrain carries one
// per cell of its surface grid.
enum class Surface : uint8_t { Tarmac, Mud, Grass, Gravel, Kerb, Water };

struct SurfaceProperties {
    float grip;               // share of a tyre's dry-tarmac grip
    float rollingResistance;  // share of the wheel's load that holds it back
    bool loose;               // soft ground: the tyre's offroad grip applies
};

class Surfaces {
public:
    // As they are now: rain lowers the grip of tarmac and mud.
    static SurfaceProperties properties(Surface s);
    static void setWet(bool wet);
    static bool wet();
    // The names scene files use, in enum order.
    static const std::vector<std::pair<std::string, Surface>>& names();
    static const char* name(Surface s);
};

}  // namespace mud
