// A whole engine frame over 10,000 components that override update, beside a hand-written
// loop making the same virtual call on the same objects. Rounds alternate between the two so
// that both see the same machine load; the ratio is the median of the rounds' ratios.
// Goal: at most 1.5.
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_table.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace {

using namespace mud::bench;

constexpr int kComponents = 10000;
constexpr int kRounds = 21;
constexpr int kFramesPerRound = 100;
constexpr double kGoal = 1.5;

class Spinner : public mud::Component {
public:
    static void describe(mud::Schema<Spinner>& s) {
        s.field("speed", &Spinner::speed);
        s.field("label", &Spinner::label);
        s.field("target", &Spinner::target);
    }
    void update() override { angle += speed; }
    float speed = 1;
    float angle = 0;
    std::string label;
    mud::Ref<mud::GameObject> target;
};

}  // namespace

int main() {
    mud::Registry::get().add<Spinner>("BenchSpinner");
    mud::World& world = mud::World::get();
    world.reset();
    std::vector<mud::Component*> comps;
    for (int i = 0; i < kComponents; ++i) {
        mud::GameObject* o = world.createObject("S" + std::to_string(i));
        comps.push_back(&o->addComponent<Spinner>());
    }
    world.frame(1 / 60.f);  // their starts

    std::vector<double> ours, hand, ratios;
    for (int r = 0; r < kRounds; ++r) {
        const auto t0 = Clock::now();
        for (int f = 0; f < kFramesPerRound; ++f) world.frame(1 / 60.f);
        const auto t1 = Clock::now();
        for (int f = 0; f < kFramesPerRound; ++f) {
            for (mud::Component* c : comps) c->update();
            asm volatile("" ::: "memory");  // every frame's calls happen
        }
        const auto t2 = Clock::now();
        ours.push_back(msBetween(t0, t1) * 1000 / kFramesPerRound);
        hand.push_back(msBetween(t1, t2) * 1000 / kFramesPerRound);
        ratios.push_back(ours.back() / hand.back());
    }
    const double ratioMedian = median(ratios);
    printHeader();
    print({"per-frame dispatch, 10,000 components (whole engine frame)",
           fmt("%.1f us", median(ours)),
           "hand-written loop, same objects: " + fmt("%.1f us", median(hand)), ratio(ratioMedian),
           "ratio <= 1.5", verdict(ratioMedian <= kGoal)});
    world.reset();
    return 0;
}
