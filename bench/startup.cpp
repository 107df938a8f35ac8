// Start of the real program to its first main-menu frame in an offscreen window, with the
// program's files in the page cache (a warm start as far as the disk goes): from
// spawning `mudlark --frames 1` to the byte it writes once that frame is whole (the time to
// its exit shown beside), next to spawning `mudlark --help` to its exit, in alternating
// rounds; medians. Each run starts on
// a fresh data directory, as a first launch does. Mesa keeps compiled shaders in its disk
// cache, so later launches compile nothing; the first launch on a machine (cache off) is
// shown beside. scripts/bench runs it pinned to four cores. Goal: at most 400 ms.
#include <string>
#include <vector>

#include "bench/bench_process.h"
#include "bench/bench_table.h"

namespace {

using namespace mud::bench;

constexpr int kRounds = 9;
constexpr int kFirstLaunchRounds = 5;
constexpr double kGoalMs = 400;

const std::vector<std::string> kWindowEnv = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
                                             "DISPLAY", "WAYLAND_DISPLAY"};

ProcessRun firstFrame(const std::vector<std::string>& extraEnv = {}) {
    TempDir data;
    std::vector<std::string> env = kWindowEnv;
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    return runProcess({MUD_BINARY, "--frames", "1", "--data-dir", data.path()}, env, true);
}

}  // namespace

int main() {
    std::vector<double> menu, menuExit, help, menuPeak;
    bool failed = false;
    for (int r = 0; r < kRounds && !failed; ++r) {
        const ProcessRun m = firstFrame();
        const ProcessRun h = runProcess({MUD_BINARY, "--help"});
        failed = !m.ran || m.exitCode != 0 || m.firstFrameMs < 0 || !h.ran || h.exitCode != 0;
        menu.push_back(m.firstFrameMs);
        menuExit.push_back(m.wallMs);
        help.push_back(h.wallMs);
        menuPeak.push_back(m.peakMB);
    }
    printHeader();
    const std::string figure =
        "start to the first main-menu frame, warm page cache (offscreen window)";
    if (failed) {
        print({figure, "n/a (mudlark --frames 1 did not run in an offscreen window)", "-", "-",
               "<= 400 ms", "n/a"});
        return 0;
    }
    const double m = median(menu), h = median(help);
    print({figure + ", Mesa's shader cache as this machine has it",
           ms(m) + " (to exit " + ms(median(menuExit)) + ")",
           "mudlark --help, start to exit: " + ms(h), ratio(m / h), "<= 400 ms",
           verdict(m <= kGoalMs)});

    std::vector<double> first, firstExit, firstHelp;
    for (int r = 0; r < kFirstLaunchRounds; ++r) {
        const ProcessRun f = firstFrame({"MESA_SHADER_CACHE_DISABLE=true"});
        first.push_back(f.firstFrameMs);
        firstExit.push_back(f.wallMs);
        firstHelp.push_back(runProcess({MUD_BINARY, "--help"}).wallMs);
    }
    const double f = median(first), fh = median(firstHelp);
    print({"start to the first main-menu frame, warm page cache, first launch on a machine (no "
           "shader cache)",
           ms(f) + " (to exit " + ms(median(firstExit)) + ")",
           "mudlark --help, start to exit: " + ms(fh), ratio(f / fh), "<= 400 ms",
           verdict(f <= kGoalMs)});
    print({"peak resident memory, windowed, main menu", megabytes(median(menuPeak)), "-", "-", "-",
           "-"});
    return 0;
}
