// The headless autoplay of levels 1 to 10 (`mudlark --headless --autoplay --levels 1-10`):
// game time simulated (read from one run in this process, through the program's own entry
// point) against the real time the mudlark program takes for it, median of a few runs; and
// the program's peak resident memory. Goals: at least 400 x real time (it ran about 470 x),
// at most 80 MB.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_process.h"
#include "bench/bench_table.h"
#include "engine/app/autoplay.h"
#include "engine/app/launch_options.h"
#include "engine/app/program.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "game/register_game.h"

namespace {

using namespace mud::bench;

constexpr double kSpeedGoal = 400;
const std::string kSpeedGoalText = ">= 400 x real time";
constexpr double kMemoryGoalMB = 80;
constexpr int kProgramRuns = 3;
const std::vector<std::string> kAutoplay = {"--headless", "--autoplay", "--levels", "1-10"};

// The autoplay's event lines go to stdout; the table must not drown in them.
class QuietStdout {
public:
    // Flushed first, so that text already buffered reaches the real stdout. The duplicate keeps
    // that stdout open, since dup2 below replaces the original descriptor.
    QuietStdout() {
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        std::FILE* null = std::fopen("/dev/null", "w");
        if (null) {
            dup2(fileno(null), STDOUT_FILENO);
            // Closes only the stream's own descriptor; descriptor 1 goes on pointing at /dev/null.
            // If the open failed, stdout is left as it was.
            std::fclose(null);
        }
    }
    ~QuietStdout() {
        // Event lines still in the buffer have to go out while descriptor 1 is /dev/null; flushed
        // after the dup2, they would land in the table.
        std::fflush(stdout);
        if (saved_ >= 0) {
            dup2(saved_, STDOUT_FILENO);
            close(saved_);
        }
    }

private:
    int saved_ = -1;
};

// User and system time of this process so far: on a shared machine the wall clock also
// counts the time spent waiting for a core.
double cpuMsSoFar() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

}  // namespace

int main() {
    mud::registerEngineTypes();
    mud::game::registerGameTypes();
    const std::string speedFigure = "autoplay of levels 1 to 10, headless";
    const std::string memoryFigure = "peak resident memory, headless autoplay of levels 1 to 10";
    if (!mud::Autoplay::get()) {
        printHeader();
        print(
            notAvailable(speedFigure, "mudlark --autoplay, from branch autoplay", kSpeedGoalText));
        print(notAvailable(memoryFigure, "mudlark --autoplay, from branch autoplay", "<= 80 MB"));
        return 0;
    }

    TempDir data;
    std::vector<std::string> args = kAutoplay;
    args.insert(args.end(), {"--data-dir", data.path()});
    const mud::LaunchParse parsed = mud::parseLaunchOptions(args);
    int code = 0;
    double wallMs = 0, cpuMs = 0;
    {
        QuietStdout quiet;
        mud::Log::setEcho(false);
        const double cpu0 = cpuMsSoFar();
        const auto t0 = Clock::now();
        code = mud::runProgram(parsed.options);
        wallMs = msBetween(t0, Clock::now());
        cpuMs = cpuMsSoFar() - cpu0;
    }
    const double gameSeconds = mud::Time::time();
    const long frames = mud::Time::frameCount();

    // The real program, a few times: its wall time is the figure (the game time is the same
    // every run), its memory the other.
    std::vector<double> realWall, realPeak;
    ProcessRun run;
    for (int i = 0; i < kProgramRuns; ++i) {
        TempDir fresh;
        std::vector<std::string> real = {MUD_BINARY};
        real.insert(real.end(), kAutoplay.begin(), kAutoplay.end());
        real.insert(real.end(), {"--data-dir", fresh.path()});
        run = runProcess(real);
        if (!run.ran || run.exitCode != 0) break;
        realWall.push_back(run.wallMs);
        realPeak.push_back(run.peakMB);
    }

    printHeader();
    const double inProcess = wallMs > 0 ? gameSeconds * 1000 / wallMs : 0;
    const double onCpu = cpuMs > 0 ? gameSeconds * 1000 / cpuMs : 0;
    const bool ran = code == 0 && realWall.size() == kProgramRuns;
    const double speed = ran ? gameSeconds * 1000 / median(realWall) : 0;
    print({speedFigure + (ran ? "" : " (a run failed)"),
           ran ? fmt("%.0f x real time", speed) + " (median of " + std::to_string(kProgramRuns) +
                     " runs)"
               : "n/a",
           fmt("%.1f s of game time", gameSeconds) + " (" + std::to_string(frames) +
               " frames); in this process " + fmt("%.0f x real time", inProcess) +
               fmt(", %.0f x its CPU time", onCpu),
           "-", kSpeedGoalText, ran ? verdict(speed >= kSpeedGoal) : "n/a"});
    if (!ran) {
        print({memoryFigure, "n/a (mudlark --autoplay did not finish cleanly)", "-", "-",
               "<= 80 MB", "n/a"});
    } else {
        const double peak = *std::max_element(realPeak.begin(), realPeak.end());
        print({memoryFigure + " (the mudlark program)", megabytes(peak), "-", "-", "<= 80 MB",
               verdict(peak <= kMemoryGoalMB)});
    }
    return 0;
}
