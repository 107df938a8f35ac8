// Cost of one save() on a real file: ten changed keys, and the game's own keys. The figure
// is dominated by the syncs that make a save outlive a power cut, so it depends on the disk;
// MUD_BENCH_DIR picks where the store goes (default: the system's temporary directory).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/prefs/prefs.h"

namespace {

namespace fs = std::filesystem;

class ScratchStore {
public:
    ScratchStore() {
        const char* base = std::getenv("MUD_BENCH_DIR");
        std::string pattern =
            (fs::path(base ? base : fs::temp_directory_path().string()) / "mud-prefs-bench-XXXXXX")
                .string();
        if (mkdtemp(pattern.data())) dir_ = pattern;
        mud::Prefs::open(dir_.string());
    }
    ~ScratchStore() {
        mud::Prefs::close();
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }

private:
    fs::path dir_;
};

void saveOrFail(benchmark::State& state) {
    if (!mud::Prefs::save()) state.SkipWithError("save failed");
}

void BM_SaveTenChangedKeys(benchmark::State& state) {
    ScratchStore store;
    int round = 0;
    for (auto _ : state) {
        ++round;
        for (int k = 0; k < 10; ++k) mud::Prefs::setInt("key" + std::to_string(k), round * 10 + k);
        saveOrFail(state);
    }
}
BENCHMARK(BM_SaveTenChangedKeys)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveGameKeys(benchmark::State& state) {
    ScratchStore store;
    int round = 0;
    for (auto _ : state) {
        ++round;
        mud::Prefs::setInt("privacy", round % 2);
        mud::Prefs::setInt("unlockedLevels", 1 + round % 10);
        mud::Prefs::setFloat("currency", 500.0f + static_cast<float>(round));
        mud::Prefs::setInt("car2", round % 2);
        mud::Prefs::setInt("car3", (round + 1) % 2);
        mud::Prefs::setInt("car4", round % 2);
        mud::Prefs::setInt("rateUs", (round + 1) % 2);
        saveOrFail(state);
    }
}
BENCHMARK(BM_SaveGameKeys)->Unit(benchmark::kMillisecond)->UseRealTime();

// A save with nothing changed must not touch the disk.
void BM_SaveUnchanged(benchmark::State& state) {
    ScratchStore store;
    mud::Prefs::setInt("unlockedLevels", 3);
    saveOrFail(state);
    for (auto _ : state) {
        mud::Prefs::setInt("unlockedLevels", 3);
        saveOrFail(state);
    }
}
BENCHMARK(BM_SaveUnchanged)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
