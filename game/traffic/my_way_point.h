#pragma once

#include <vector>

#include "engine/core/registry.h"
#include "game/gameplay/game_play_manager.h"
#include "game/machines/unset_log.h"

namespace mud::game {

// Walks its object (a pedestrian, an animal) along the children of `path`: once to the
// last waypoint, backwards for ever, or from waypoint to random waypoint.
class MyWayPoint : public Component {
public:
    static void describe(Schema<MyWayPoint>& s);

    Ref<GameObject> path;                    // child i is waypoint i
    std::vector<Ref<GameObject>> waypoints;  // only its length counts: the range of random picks
    int num = 0;                             // the waypoint being walked to
    float minDistance = 0;                   // arrival radius, world units
    float speed = 0;                         // world units per second
    bool rand = false;
    bool reverse = false;
    bool go = true;
    Ref<GamePlayManager> gpm;  // the gameplay controller; not used here

    // One step towards the current waypoint.
    void Move();

    void start() override;
    void update() override;

private:
    GameObject* target();
    void nextWaypoint(int children);
    UnsetLog unset_;
};

}  // namespace mud::game
