#include "engine/app/program.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/ads/ad_config.h"
#include "engine/app/autoplay.h"
#include "engine/app/driver_probe.h"
#include "engine/app/driver_protocol.h"
#include "engine/app/engine_driver_game.h"
#include "engine/app/headless_loop.h"
#include "engine/app/session.h"
#include "engine/app/windowed.h"
#include "engine/app/windowed_runtime.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/render/render_scale.h"

namespace mud {

namespace {

using Mode = LaunchOptions::Mode;

void say(std::FILE* to, const std::string& line) {
    std::fprintf(to, "mudlark: %s\n", line.c_str());
}

int checkScenes() {
    std::vector<std::string> faults = SceneManager::checkContent();
    if (std::string ads = checkAdConfig(SceneManager::contentDir() + "/ads.json"); !ads.empty()) {
        faults.push_back(std::move(ads));
    }
    for (const std::string& f : faults) std::printf("%s\n", f.c_str());
    if (faults.empty()) std::printf("no faults in %s\n", SceneManager::contentDir().c_str());
    return faults.empty() ? 0 : 1;
}

// An unknown name is caught before loading so that it gets its own message. Otherwise loadNow's
// text is used, where an empty string means success.
bool loadStartScene(const std::string& name) {
    std::string error =
        SceneManager::exists(name) ? SceneManager::loadNow(name) : "unknown scene '" + name + "'";
    if (error.empty()) return true;
    say(stderr, "the start scene did not load: " + error);
    return false;
}

// End is kept apart from Line because an empty line is still a command line that gets an answer.
enum class LineRead { Line, TooLong, End };

// One line of at most kMaxLineBytes; the rest of a longer line is read and dropped.
LineRead readLine(std::FILE* in, std::string& line) {
    line.clear();
    bool tooLong = false;
    int ch = 0;
    while ((ch = std::getc(in)) != EOF && ch != '\n') {
        // Bytes past the limit are still consumed, so the next call starts at the next line and
        // not in the middle of this one.
        if (line.size() < DriverProtocol::kMaxLineBytes) {
            line.push_back(static_cast<char>(ch));
        } else {
            tooLong = true;
        }
    }
    // A last line without a newline still counts: "abc" followed by end of file returns Line, and
    // the call after it returns End.
    if (ch == EOF && line.empty() && !tooLong) return LineRead::End;
    // Input with CRLF endings leaves a '\r' before the newline; one is removed, so "abc\r\n" reads
    // as "abc".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return tooLong ? LineRead::TooLong : LineRead::Line;
}

// Answers get standard output to themselves: anything else that writes there (a stray print
// in game code) lands on standard error instead of in the middle of the protocol.
std::FILE* takeStdoutForAnswers() {
    // Text already buffered belongs to the old standard output; unflushed, it would come out on
    // standard error after the switch below.
    std::fflush(stdout);
    int fd = dup(STDOUT_FILENO);
    std::FILE* answers = fd >= 0 ? fdopen(fd, "w") : nullptr;
    if (!answers) return stdout;
    // This comes after the duplicate exists, since it replaces descriptor 1 and the duplicate is
    // then the way left to the real output. If no duplicate could be made, the function has
    // already returned plain stdout.
    dup2(STDERR_FILENO, STDOUT_FILENO);
    return answers;
}

// Expects a started session and a loaded start scene. The renderer is null in a headless run;
// otherwise it must outlive this call. Each line read, even one that is too long, gets exactly one
// answer, which keeps the two sides in step.
int drive(const LaunchOptions& options, RenderSystem* renderer) {
    std::FILE* answers = takeStdoutForAnswers();
    HeadlessLoop loop(options.frameTime);
    EngineDriverGame game(loop, renderer);
    DriverProtocol protocol(game);
    std::string line;
    while (!protocol.finished()) {
        const LineRead read = readLine(stdin, line);
        // A closed input ends the session here, as no further command can arrive to do it.
        if (read == LineRead::End) {
            Log::info("driver: end of input; quitting");
            Session::quit();
            break;
        }
        const std::string answer =
            read == LineRead::TooLong ? protocol.tooLong() : protocol.handle(line);
        std::fputs(answer.c_str(), answers);
        std::fputc('\n', answers);
        // Output to a pipe is block buffered, so without the flush a driver that waits for this
        // answer before sending its next command would wait forever.
        std::fflush(answers);
    }
    return 0;
}

// A limit of 0 means none and becomes kUnlimited. For example, 2 seconds at 1/60 s per frame gives
// a limit of 120 frames.
int headless(const LaunchOptions& options) {
    const long limit = options.frameLimit();
    HeadlessLoop loop(options.frameTime, limit > 0 ? limit : HeadlessLoop::kUnlimited);
    int code = 0;
    if (options.mode == Mode::Autoplay) {
        // runProgram has already checked that an autoplay is registered. The request points at the
        // local loop, so it must not be kept beyond this call.
        code = Autoplay::get()(
            AutoplayRequest{options.firstLevel, options.lastLevel, &loop, options.vehicle});
    } else {
        // The frame runs inside step(), which returns false when the loop is over, so the body
        // stays empty.
        while (loop.step()) {
        }
    }
    Session::quit();
    return code;
}

void sayNoDisplay() {
    say(stderr,
        "no display to open a window on (set DISPLAY, or SDL_VIDEODRIVER=offscreen); "
        "to play without one: mudlark --headless");
}

int windowed(const LaunchOptions& options) {
    if (!windowAvailable()) {
        sayNoDisplay();
        return 1;
    }
    if (!Session::start(options, true)) return 1;
    WindowedOptions w;
    w.startScene = options.startScene;
    w.frames = static_cast<int>(options.frames);
    w.screenshotPath = options.screenshotPath;
    return runWindowed(w, [] { Session::quit(); });
}

// The driver with every frame drawn in a window, so that `screenshot` has a picture to write.
// Frames still take the fixed frame time and run back to back: no vsync, no pacing, no audio
// device (it would play on in real time between commands), and links are only recorded.
int windowedDrive(const LaunchOptions& options) {
    if (!windowAvailable()) {
        sayNoDisplay();
        return 1;
    }
    HeadlessLoop::quitOnSignals();
    if (!Session::start(options, false)) return 1;
    // Screenshots of a driven run do not depend on how fast the machine happens to be.
    if (!options.renderScale) RenderScale::setChoice({false, 1.0f});
    WindowedRuntime runtime;
    WindowedRuntime::Options wo;
    wo.vsync = false;
    wo.pace = false;
    if (!runtime.open(wo)) return 1;  // the window has logged why
    if (!loadStartScene(options.startScene)) return 1;
    runtime.pollEvents();
    return drive(options, &runtime.renderer());
}

bool canOpenWindow() {
    return windowAvailable();
}

}  // namespace

int runProgram(const LaunchOptions& options) {
    if (options.mode == Mode::Help) {
        std::fputs(launchUsage().c_str(), stdout);
        return 0;
    }
    if (options.mode == Mode::WindowAvailable) {
        const bool yes = canOpenWindow();
        std::printf("%s\n", yes ? "a window can be opened" : "no window can be opened");
        return yes ? 0 : 1;
    }
    if (!options.contentDir.empty() && !std::filesystem::is_directory(options.contentDir)) {
        say(stderr, "--content: no such directory '" + options.contentDir + "'");
        return 2;
    }
    if (options.testComponents) registerDriverProbe();
    if (options.mode == Mode::CheckScenes) {
        if (!options.contentDir.empty()) SceneManager::setContentDir(options.contentDir);
        return checkScenes();
    }
    if (options.mode == Mode::Windowed) return windowed(options);
    if (options.mode == Mode::Drive && !options.headless) return windowedDrive(options);
    if (options.mode == Mode::Autoplay && !Autoplay::get()) {
        say(stderr, "--autoplay: this program registers no autoplay");
        return 1;
    }

    HeadlessLoop::quitOnSignals();
    if (!Session::start(options, false)) return 1;
    if (!loadStartScene(options.startScene)) return 1;
    return options.mode == Mode::Drive ? drive(options, nullptr) : headless(options);
}

}  // namespace mud
