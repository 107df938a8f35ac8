// Per-frame dispatch of update to 10,000 components beside a hand-written loop making the
// same virtual call over the same objects, and loading a generated 5,000-object scene.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/registry.h"
#include "engine/core/scene_loader.h"
#include "engine/core/world.h"

namespace {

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

void registerOnce() {
    static bool done = false;
    if (done) return;
    done = true;
    mud::Registry::get().add<Spinner>("BenchSpinner");
}

std::vector<Spinner*> makeSpinners(int n) {
    mud::World::get().reset();
    std::vector<Spinner*> out;
    for (int i = 0; i < n; ++i) {
        auto* o = mud::World::get().createObject("S" + std::to_string(i));
        out.push_back(&o->addComponent<Spinner>());
    }
    mud::World::get().frame(1 / 60.f);  // runs their starts
    return out;
}

void EngineFrame10k(benchmark::State& state) {
    registerOnce();
    makeSpinners(10000);
    for (auto _ : state) mud::World::get().frame(1 / 60.f);
    state.SetItemsProcessed(state.iterations() * 10000);
}

void HandLoop10k(benchmark::State& state) {
    registerOnce();
    auto spinners = makeSpinners(10000);
    std::vector<mud::Component*> comps(spinners.begin(), spinners.end());
    for (auto _ : state) {
        for (mud::Component* c : comps) c->update();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}

std::string generatedScene(int objects) {
    std::string s = "{\"objects\": [";
    for (int i = 0; i < objects; ++i) {
        if (i) s += ",";
        std::string id = "o" + std::to_string(i);
        std::string prev = "#o" + std::to_string(i > 0 ? i - 1 : 0);
        s += "{\"id\":\"" + id + "\",\"name\":\"Obj" + std::to_string(i) +
             "\",\"position\":[1,2,3],\"components\":[{\"type\":\"BenchSpinner\",\"speed\":2,\"label\":\"a\"},"
             "{\"type\":\"BenchSpinner\",\"target\":\"" + prev + "\"},{\"type\":\"BenchSpinner\",\"label\":\"c\"}]}";
    }
    return s + "]}";
}

void LoadScene5000x3(benchmark::State& state) {
    registerOnce();
    mud::World::get().reset();
    const std::string text = generatedScene(5000);
    for (auto _ : state) {
        std::string error;
        auto scene = mud::SceneLoader::buildSceneFromText("Bench", text, "Bench.json", error);
        if (!scene) state.SkipWithError(error.c_str());
        state.PauseTiming();
        mud::SceneLoader::discard(std::move(scene));
        state.ResumeTiming();
    }
}

BENCHMARK(EngineFrame10k)->Unit(benchmark::kMicrosecond);
BENCHMARK(HandLoop10k)->Unit(benchmark::kMicrosecond);
BENCHMARK(LoadScene5000x3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
