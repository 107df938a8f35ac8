#pragma once

namespace mud {

// The graphics quality choice: what each level draws where drawing costs on a slow device.
// A choice for the whole process; a render scale is the next to join it.
//
//   level    lamps lighting a frame   lamp halos   particles drawn
//   Low      2                        off          1 in 3
//   Medium   4                        on           2 in 3
//   High     8                        on           all
//
// Only drawing changes: particles are simulated alike (the fire hose counts its hits), and a
// street lamp left unlit still stands.
class RenderQuality {
public:
    enum class Level { Low, Medium, High };
    static Level level();
    static void set(Level level);

    static int maxLamps();
    static bool lampHalos();
    static float particleShare();  // 0..1
};

}  // namespace mud
