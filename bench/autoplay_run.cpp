// The headless autoplay of levels 1 to 10 (`mudlark --headless --autoplay --levels 1-10`):
// game time simulated against the real time it took, run in this process through the
// program's own entry point; then the real program's peak resident memory for the same run.
// Goals: at least 200 x real time, at most 80 MB.
#include <unistd.h>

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

constexpr double kSpeedGoal = 200;
constexpr double kMemoryGoalMB = 80;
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

}  // namespace

int main() {
    mud::registerEngineTypes();
    mud::game::registerGameTypes();
    const std::string speedFigure = "autoplay of levels 1 to 10, headless";
    const std::string memoryFigure = "peak resident memory, headless autoplay of levels 1 to 10";
    // Without a registered autoplay both rows read n/a and the exit status stays 0.
    if (!mud::Autoplay::get()) {
        printHeader();
        print(notAvailable(speedFigure, "mudlark --autoplay, from branch autoplay",
                           ">= 200 x real time"));
        print(notAvailable(memoryFigure, "mudlark --autoplay, from branch autoplay", "<= 80 MB"));
        return 0;
    }

    TempDir data;
    std::vector<std::string> args = kAutoplay;
    args.insert(args.end(), {"--data-dir", data.path()});
    const mud::LaunchParse parsed = mud::parseLaunchOptions(args);
    int code = 0;
    double wallMs = 0;
    {
        // Lives only in this block, so stdout is back before the table is printed.
        QuietStdout quiet;
        mud::Log::setEcho(false);
        const auto t0 = Clock::now();
        code = mud::runProgram(parsed.options);
        wallMs = msBetween(t0, Clock::now());
    }
    const double gameSeconds = mud::Time::time();
    const long frames = mud::Time::frameCount();

    // A second directory, so that nothing the first run saved can change this one. A separate
    // process is needed because the peak is counted per process, and this one's would include the
    // benchmark itself.
    TempDir data2;
    std::vector<std::string> real = {MUD_BINARY};
    real.insert(real.end(), kAutoplay.begin(), kAutoplay.end());
    real.insert(real.end(), {"--data-dir", data2.path()});
    const ProcessRun run = runProcess(real);

    printHeader();
    // Game seconds become milliseconds before the division: 600 s simulated in 2000 ms gives 600 *
    // 1000 / 2000 = 300, which meets the goal of 200. A wall time of 0 gives 0, a miss.
    const double speed = wallMs > 0 ? gameSeconds * 1000 / wallMs : 0;
    print({speedFigure + (code == 0 ? "" : " (it exited " + std::to_string(code) + ")"),
           fmt("%.0f x real time", speed),
           fmt("%.1f s of game time", gameSeconds) + fmt(" in %.2f s", wallMs / 1000) + " (" +
               std::to_string(frames) + " frames)",
           "-", ">= 200 x real time", verdict(code == 0 && speed >= kSpeedGoal)});
    if (!run.ran) {
        print({memoryFigure, "n/a (mudlark did not start)", "-", "-", "<= 80 MB", "n/a"});
    } else {
        // A run that exits with anything but 0 is a miss however little memory it used, as it may
        // have ended before the later levels.
        print({memoryFigure + " (the mudlark program)", megabytes(run.peakMB),
               fmt("the run took %.2f s", run.wallMs / 1000), "-", "<= 80 MB",
               verdict(run.exitCode == 0 && run.peakMB <= kMemoryGoalMB)});
    }
    return 0;
}
