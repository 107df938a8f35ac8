/*
 * Holds the single event list that the probes append to, and gives tests the means to register the
 * probe types and pick events by suffix.
 */
#include "support/probe.h"

#include "engine/core/scene_manager.h"

namespace mud::test {

std::vector<std::string>& events() {
    static std::vector<std::string> e;
    return e;
}

void Probe::describe(Schema<Probe>& s) {
    s.field("label", &Probe::label);
    s.field("other", &Probe::other);
    s.field("count", &Probe::count);
    s.method("ping", &Probe::ping);
    s.method("pong", &Probe::pong);
    s.method("add", &Probe::add);
    s.method("leave", &Probe::leave);
}

void Probe::leave() {
    // Records the label first: the load destroys this probe, so no member may be read after it.
    events().push_back(label + ":leave");
    if (std::string error = SceneManager::loadNow("Other"); !error.empty())
        events().push_back(error);
}

void registerProbes() {
    Registry::get().add<Probe>("Probe");
    Registry::get().add<EarlyProbe>("EarlyProbe", -10);
}

std::vector<std::string> only(const std::string& suffix) {
    std::vector<std::string> out;
    for (auto& e : events()) {
        // The size test keeps the unsigned subtraction from wrapping.
        if (e.size() >= suffix.size() &&
            e.compare(e.size() - suffix.size(), suffix.size(), suffix) == 0) {
            out.push_back(e);
        }
    }
    return out;
}

}  // namespace mud::test
