#pragma once

#include <vector>

#include "engine/core/registry.h"

namespace mud {

// Carries its object along straight legs between `points` (world space; the children of
// `path` when the list is empty) at `speed`: traffic round a block, a tram across town, a
// delivery van up and down a street. It turns the object to face its way unless `faceTravel`
// is off (a tram held on its heading by its own component), and waits `pause` seconds at the
// ends of a back-and-forth run. A kinematic Rigidbody on the object pushes what it meets.
class LineMover : public Component {
public:
    enum class Mode { Loop, PingPong, Once };
    static void describe(Schema<LineMover>& s);

    std::vector<Vec3> points;
    Ref<GameObject> path;
    float speed = 8;
    Mode mode = Mode::Loop;
    float pause = 0;
    bool faceTravel = true;
    float startAt = 0;  // metres along the line at the start

    // Metres along the line and the direction of travel now (world, horizontal).
    float along() const { return along_; }
    Vec3 velocity() const { return velocity_; }
    bool finished() const { return mode == Mode::Once && along_ >= length_; }

    void start() override;
    void update() override;

private:
    Vec3 at(float along, Vec3* direction) const;
    std::vector<Vec3> line_;
    std::vector<float> lengths_;
    float length_ = 0;
    float along_ = 0;
    float wait_ = 0;
    int sign_ = 1;
    Vec3 velocity_;
};

}  // namespace mud
