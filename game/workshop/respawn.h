#pragma once

#include <string>

#include "engine/core/registry.h"

namespace mud::game {

// Keeps one instance of a prefab below this object, so a one-shot prop plays again: when the
// instance is gone (a grenade that has gone off), a new one comes `delay` seconds later; with
// `renewAfter` above 0, an instance that is still there after that many seconds is replaced
// (a stack of crates the shots have scattered).
class Respawn : public Component {
public:
    static void describe(Schema<Respawn>& s);

    std::string prefab;  // relative to content/, as in scene files
    float delay = 2;
    float renewAfter = 0;

    GameObject* instance() const { return instance_.get(); }
    int spawned() const { return spawned_; }

    void start() override;
    void update() override;

private:
    void spawn();
    Ref<GameObject> instance_;
    float wait_ = 0;
    float age_ = 0;
    int spawned_ = 0;
    bool failed_ = false;
};

}  // namespace mud::game
