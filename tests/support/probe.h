#pragma once

#include <string>
#include <vector>

#include "engine/core/registry.h"

namespace mud::test {

// Records every callback as "label:event" so tests can read the engine's call order.
std::vector<std::string>& events();

class Probe : public Component {
public:
    static void describe(Schema<Probe>& s);
    std::string label;
    Ref<GameObject> other;
    int count = 0;
    void ping() { events().push_back(label + ":ping"); }
    void pong() { events().push_back(label + ":pong"); }
    void add(int n) { count += n; }
    // Replaces the scene at once: every component of this one is destroyed on the spot.
    void leave();

    void awake() override { events().push_back(label + ":awake"); }
    void onEnable() override { events().push_back(label + ":enable"); }
    void start() override { events().push_back(label + ":start"); }
    void update() override { events().push_back(label + ":update"); }
    void lateUpdate() override { events().push_back(label + ":late"); }
    void onDisable() override { events().push_back(label + ":disable"); }
    void onDestroy() override { events().push_back(label + ":destroy"); }
};

// Same, but starts before the others.
class EarlyProbe : public Probe {
public:
    static void describe(Schema<EarlyProbe>& s) { s.base<Probe>(); }
};

void registerProbes();
// Only the events with this suffix (":start"), in order.
std::vector<std::string> only(const std::string& suffix);

}  // namespace mud::test
