/*
 * Turns the command line into LaunchOptions or one error message. A table links each option to a
 * handler; the parser walks the arguments once, records each option it meets and lets the handler
 * check and store the value. Rules between options, and the choice of mode, wait until the whole
 * line has been read, so options may come in any order. The first error ends the walk and is the
 * one returned. The helpers after the parser turn seconds into a frame count.
 */
#include "engine/app/launch_options.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/decimal.h"

namespace mud {

namespace {

constexpr double kMaxSeconds = 1e7;  // about 115 days
constexpr float kMaxFrameTime = 1.0f;
// Level and vehicle numbers are the game's: the command line reads them, the game checks
// them against what it offers.
constexpr long long kMaxNumber = std::numeric_limits<int>::max();

// The whole text must be a number: "12x", "+5", " 5" and empty text are refused, as is a number
// too big for long long. `out` changes only on success.
bool parseWhole(std::string_view text, long long lo, long long hi, long long& out) {
    long long v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < lo || v > hi) return false;
    out = v;
    return true;
}

// The lower bound is excluded and the upper one included: with 0 and 1, "0" is refused and "1"
// passes.
bool parseNumber(std::string_view text, double lo, double hi, double& out) {
    const std::optional<double> v = parseDecimal(text);
    if (!v || *v <= lo || *v > hi) return false;
    out = *v;
    return true;
}

std::string quoted(std::string_view s) {
    return "'" + std::string(s) + "'";
}

// Serves one command line: seen_, result_ and error_ build up during run(). It holds a reference
// to the arguments, which must outlive it; the result is returned by value.
class Parser {
public:
    explicit Parser(const std::vector<std::string>& args) : args_(args) {}

    LaunchParse run() {
        for (size_t i = 0; i < args_.size() && error_.empty(); ++i) {
            std::string_view arg = args_[i];
            // Help returns at once and skips the combination rules, so "--levels 3 --help" shows
            // the help although --autoplay is absent. A faulty option before it has already ended
            // the loop, and its error is returned instead.
            if (arg == "--help" || arg == "-h") {
                result_.options.mode = LaunchOptions::Mode::Help;
                return result_;
            }
            std::string_view name = arg, inlineValue;
            bool hasInline = false;
            // Splits at the first '=' only, so "--data-dir=/tmp/a=b" gives the value "/tmp/a=b".
            if (size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
                name = arg.substr(0, eq);
                inlineValue = arg.substr(eq + 1);
                hasInline = true;
            }
            if (!name.starts_with("-")) {
                fail("unexpected argument " + quoted(arg));
                break;
            }
            const Flag* flag = findFlag(name);
            if (!flag) {
                fail("unknown option " + quoted(name));
                break;
            }
            // Stores the name as the table spells it, which is what has() looks for later. A
            // repeated option is an error, not an override.
            if (!seen_.insert(std::string(flag->name)).second) {
                fail(std::string(flag->name) + " is given twice");
                break;
            }
            std::string_view value;
            if (flag->takesValue) {
                if (hasInline) {
                    // An inline value is taken as it stands, even if it is empty or starts with
                    // "--"; the handler judges it.
                    value = inlineValue;
                } else if (i + 1 < args_.size() && !args_[i + 1].starts_with("--")) {
                    // Moves past the value so that the loop does not read it as an option. A
                    // single leading dash is let through, so "--frames -5" reaches the handler and
                    // gets its message about the range.
                    value = args_[++i];
                } else {
                    fail(std::string(flag->name) +
                         " needs a value: " + std::string(flag->valueHint));
                    break;
                }
            } else if (hasInline) {
                fail(std::string(flag->name) + " takes no value");
                break;
            }
            (this->*flag->apply)(value);
        }
        // The rules use parsed values such as the seconds and the frame time, so they run only
        // when every handler succeeded.
        if (error_.empty()) checkCombinations();
        result_.error = error_;
        return result_;
    }

private:
    // `valueHint` appears in the "needs a value" message. `apply` gets an empty view when the
    // option takes no value.
    struct Flag {
        std::string_view name;
        bool takesValue;
        std::string_view valueHint;
        void (Parser::*apply)(std::string_view);
    };
    static const Flag kFlags[];
    // Defined after the table, because the array has no known length inside the class.
    static std::span<const Flag> flags();

    static const Flag* findFlag(std::string_view name) {
        for (const Flag& f : flags()) {
            if (f.name == name) return &f;
        }
        return nullptr;
    }

    bool has(std::string_view flag) const { return seen_.count(std::string(flag)) > 0; }
    // Keeps the first message and drops later ones, so a handler can carry on after a failure
    // without hiding its cause.
    void fail(std::string message) {
        if (error_.empty()) error_ = std::move(message);
    }
    LaunchOptions& o() { return result_.options; }

    void nonEmpty(std::string_view flag, std::string_view value, std::string& out) {
        if (value.empty()) fail(std::string(flag) + " needs a non-empty value");
        out = std::string(value);
    }

    void headless(std::string_view) { o().headless = true; }
    // Handlers with an empty body need to store nothing: run() has recorded the option in seen_,
    // and checkCombinations() derives the mode from that.
    void drive(std::string_view) {}
    void autoplay(std::string_view) {}
    void checkScenes(std::string_view) {}
    void windowAvailable(std::string_view) {}
    void testComponents(std::string_view) { o().testComponents = true; }
    void scene(std::string_view v) { nonEmpty("--scene", v, o().startScene); }
    void dataDir(std::string_view v) { nonEmpty("--data-dir", v, o().dataDir); }
    void content(std::string_view v) { nonEmpty("--content", v, o().contentDir); }
    void screenshot(std::string_view v) { nonEmpty("--screenshot", v, o().screenshotPath); }

    // A whole number from lo to hi, or a failure that says what `flag` takes.
    long long whole(std::string_view flag, std::string_view what, std::string_view v, long long lo,
                    long long hi) {
        // Stays 0 on failure. The caller still stores it, but the error is set by then and run()
        // stops.
        long long n = 0;
        if (!parseWhole(v, lo, hi, n)) {
            fail(std::string(flag) + ": expected " + std::string(what) + " from " +
                 std::to_string(lo) + " to " + std::to_string(hi) + ", got " + quoted(v));
        }
        return n;
    }
    void frames(std::string_view v) {
        o().frames = static_cast<long>(whole("--frames", "a whole number", v, 1, kMaxFrames));
    }
    void seconds(std::string_view v) {
        if (!parseNumber(v, 0, kMaxSeconds, o().seconds)) {
            fail("--seconds: expected a number of seconds above 0 and up to 1e7, got " + quoted(v));
        }
    }
    void dt(std::string_view v) {
        double d = 0;
        if (!parseNumber(v, 0, kMaxFrameTime, d)) {
            fail("--dt: expected a frame time in seconds above 0 and up to 1, got " + quoted(v));
        }
        o().frameTime = static_cast<float>(d);
        // A number such as 1e-60 is above 0 as a double but becomes 0 as a float, and frames of no
        // length would never cover any --seconds. After a failed parse this test fires as well,
        // but the first message stays.
        if (!(o().frameTime > 0)) fail("--dt: " + quoted(v) + " is too small");
    }
    void seed(std::string_view v) {
        // Parsed as unsigned 64-bit because the upper half of the range does not fit the long long
        // of parseWhole(). A minus sign is refused.
        std::uint64_t s = 0;
        auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), s);
        if (ec != std::errc() || end != v.data() + v.size()) {
            fail("--seed: expected a whole number from 0 to 18446744073709551615, got " +
                 quoted(v));
        }
        o().seed = s;
    }
    void levels(std::string_view v) {
        // "3-7" gives levels 3 to 7. Without a dash both ends are the same text, so "5" gives 5 to
        // 5. "3-" and "-3" leave one end empty and are refused.
        size_t dash = v.find('-');
        std::string_view a = v.substr(0, dash);
        std::string_view b = dash == std::string_view::npos ? a : v.substr(dash + 1);
        long long first = 0, last = 0;
        if (!parseWhole(a, 1, kMaxNumber, first) || !parseWhole(b, 1, kMaxNumber, last) ||
            last < first) {
            fail("--levels: expected A-B with 1 <= A <= B (or one level N), got " + quoted(v));
        }
        o().firstLevel = static_cast<int>(first);
        o().lastLevel = static_cast<int>(last);
    }

    void renderScale(std::string_view v) {
        o().renderScale = RenderScale::parse(v);
        if (!o().renderScale) {
            fail("--render-scale: expected auto or a scale from 0.5 to 1, got " + quoted(v));
        }
    }

    void vehicle(std::string_view v) {
        long long n = 0;
        if (!parseWhole(v, 1, kMaxNumber, n)) {
            fail("--vehicle: expected a vehicle number (1 or more), got " + quoted(v));
        }
        o().vehicle = static_cast<int>(n);
    }

    // The order of the checks decides which message appears when several rules are broken, since
    // fail() keeps the first.
    void checkCombinations() {
        using Mode = LaunchOptions::Mode;
        // `other` is what gets tested and `why` is what gets printed, so `why` has to name the
        // required option itself.
        auto needs = [&](std::string_view flag, std::string_view other, std::string_view why) {
            if (has(flag) && !has(other)) fail(std::string(flag) + " needs " + std::string(why));
        };
        auto conflicts = [&](std::string_view a, std::string_view b) {
            if (has(a) && has(b))
                fail(std::string(a) + " and " + std::string(b) + " do not go together");
        };

        for (std::string_view standalone : {"--check-scenes", "--window-available"}) {
            if (!has(standalone)) continue;
            // Walks the table, so a newly added option conflicts with both tools until it is
            // listed as a companion here. --content goes with either tool, --test-components only
            // with --check-scenes.
            for (const Flag& f : flags()) {
                bool companion = f.name == standalone || f.name == "--content" ||
                                 (standalone == "--check-scenes" && f.name == "--test-components");
                if (!companion && has(f.name)) conflicts(standalone, f.name);
            }
        }
        needs("--autoplay", "--headless", "--headless (the autoplay runs without a window)");
        needs("--levels", "--autoplay", "--autoplay");
        needs("--vehicle", "--autoplay", "--autoplay");
        // Written out because either of two options will do, while needs() tests just one.
        if (has("--dt") && !has("--headless") && !has("--drive")) {
            fail("--dt needs --headless or --drive (a window runs on real frame time)");
        }
        needs("--seconds", "--headless", "--headless (windowed runs take --frames)");
        needs("--screenshot", "--frames", "--frames N (the picture is taken after the last frame)");
        conflicts("--drive", "--autoplay");
        conflicts("--frames", "--seconds");
        conflicts("--drive", "--frames");
        conflicts("--drive", "--seconds");
        conflicts("--headless", "--screenshot");
        if (!error_.empty()) return;

        // The more specific modes come first: --drive and --autoplay may stand beside --headless,
        // so "--headless --autoplay" must reach Autoplay before the Headless branch. The headless
        // option itself keeps its own flag.
        if (has("--check-scenes"))
            o().mode = Mode::CheckScenes;
        else if (has("--window-available"))
            o().mode = Mode::WindowAvailable;
        else if (has("--drive"))
            o().mode = Mode::Drive;
        else if (has("--autoplay"))
            o().mode = Mode::Autoplay;
        else if (has("--headless"))
            o().mode = Mode::Headless;
        else
            o().mode = Mode::Windowed;

        // Checked last because the count depends on both --seconds and --dt, which may come in
        // either order.
        if (has("--seconds") && framesCovering(o().seconds, o().frameTime) > kMaxFrames) {
            fail("--seconds: " + std::to_string(o().seconds) + " s at this --dt is more than " +
                 std::to_string(kMaxFrames) + " frames");
        }
    }

    const std::vector<std::string>& args_;
    LaunchParse result_;
    std::set<std::string, std::less<>> seen_;
    std::string error_;
};

// An option exists once it has a row here. Help is the exception, handled in run(), and the text
// of launchUsage() is written by hand and has to be changed along with this table.
const Parser::Flag Parser::kFlags[] = {
    {"--headless", false, "", &Parser::headless},
    {"--drive", false, "", &Parser::drive},
    {"--autoplay", false, "", &Parser::autoplay},
    {"--levels", true, "A-B", &Parser::levels},
    {"--vehicle", true, "N", &Parser::vehicle},
    {"--scene", true, "NAME", &Parser::scene},
    {"--data-dir", true, "DIR", &Parser::dataDir},
    {"--content", true, "DIR", &Parser::content},
    {"--frames", true, "N", &Parser::frames},
    {"--seconds", true, "S", &Parser::seconds},
    {"--dt", true, "S", &Parser::dt},
    {"--seed", true, "N", &Parser::seed},
    {"--check-scenes", false, "", &Parser::checkScenes},
    {"--screenshot", true, "FILE", &Parser::screenshot},
    {"--window-available", false, "", &Parser::windowAvailable},
    {"--test-components", false, "", &Parser::testComponents},
    {"--render-scale", true, "auto or 0.5 to 1", &Parser::renderScale},
};

std::span<const Parser::Flag> Parser::flags() {
    return kFlags;
}

}  // namespace

// Rounds up, so the frames last at least `seconds`: 1 s at 0.3 takes 4. The small subtraction
// absorbs float error: 0.7 is stored as about 0.69999999, so 7 s divides to 10.0000002, which
// would otherwise round up to 11 and not 10.
long framesCovering(double seconds, float frameTime) {
    // Written as negations so that NaN gives 0 too.
    if (!(seconds > 0) || !(frameTime > 0)) return 0;
    const double n = std::ceil(seconds / static_cast<double>(frameTime) - 1e-6);
    // The limit is applied while the count is still a double, so a huge one is not cast to long.
    // The result kMaxFrames + 1 tells the check on --seconds that the run is too long.
    return n >= static_cast<double>(kMaxFrames) ? kMaxFrames + 1 : static_cast<long>(n);
}

// An explicit frame count comes first, then the seconds. The answer is 0 when neither is positive,
// which differs from HeadlessLoop::kUnlimited: a loop given 0 would run no frame.
long LaunchOptions::frameLimit() const {
    if (frames > 0) return frames;
    return framesCovering(seconds, frameTime);
}

LaunchParse parseLaunchOptions(const std::vector<std::string>& args) {
    return Parser(args).run();
}

// The limits quoted in this text, such as 1 for --dt and 0.5 to 1 for the scale, repeat what the
// parser enforces and need changing together with it.
std::string launchUsage() {
    return R"(Usage: mudlark [options]

Starts the game at the main menu in a window.

Running:
  --headless            run the frame loop with no window, audio device or GPU, as fast as it
                        goes, each frame taking the same real frame time
  --dt S                that frame time in seconds (headless or driven; default 0.016667,
                        up to 1)
  --frames N            stop after N frames (windowed runs too)
  --seconds S           stop after S seconds of real (unscaled) time (headless)
  --scene NAME          start at scene NAME instead of MainMenu
  --seed N              fix every random choice of the run
  --data-dir DIR        keep the preferences store in DIR
                        (default $XDG_DATA_HOME/mudlark or ~/.local/share/mudlark)
  --content DIR         read scenes, prefabs and settings from DIR instead of the built-in content
  --screenshot FILE     write a PNG of the last frame (windowed, with --frames)
  --render-scale S      draw the 3D scene at S (0.5 to 1) of the window's size, or "auto" to
                        follow the frame budget (the default; this run only, over the
                        settings file and the store's "renderScale")

Automation:
  --drive               read one JSON command per line on stdin and answer one JSON line
                        each on stdout (see README.md, "Driving the game"); frames advance
                        only when a command says so, drawn in a window unless --headless
  --autoplay            with --headless: play the game from the main menu, one line per event
  --levels A-B          with --autoplay: only levels A to B (or one level N)
  --vehicle N           with --autoplay: drive vehicle N throughout, bought in the showroom
                        first when it is not owned yet

Tools:
  --check-scenes        validate every scene and prefab; one line per fault, non-zero exit if any
  --window-available    exit 0 when a window can be opened here, 1 when not
  --test-components     also register the components the test suite's fixture scenes use
  -h, --help            show this text

Exit codes: 0 done, 1 the run failed (no window, a scene did not load, faulty content),
2 a wrong command line.
)";
}

}  // namespace mud
