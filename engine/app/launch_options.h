#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/render_scale.h"

namespace mud {

// Everything the mudlark command line can ask for.
struct LaunchOptions {
    enum class Mode { Windowed, Headless, Drive, Autoplay, CheckScenes, WindowAvailable, Help };
    Mode mode = Mode::Windowed;
    bool headless = false;  // --headless: no window, audio device or GPU (Drive runs either way)

    std::string startScene = "MainMenu";
    std::string dataDir;     // "" : the store's default directory
    std::string contentDir;  // "" : the built-in content folder
    float frameTime = 1.0f / 60.0f;
    long frames = 0;  // 0: no limit (or, with `seconds`, worked out from it)
    double seconds = 0;
    std::optional<std::uint64_t> seed;
    int firstLevel = 1;
    // --levels and --vehicle as written; the game checks them against the levels and vehicles
    // it has.
    int lastLevel = 0;  // 0: through the last level
    int vehicle = 0;    // 0: the autoplay keeps the free vehicle and buys the next when it can
    std::string screenshotPath;
    bool testComponents = false;
    // --render-scale: over the settings file and the preferences store, for this run only.
    std::optional<RenderScaleChoice> renderScale;

    // The frame limit of a headless run: `frames`, or ceil(seconds / frameTime); 0 for none.
    long frameLimit() const;
};

struct LaunchParse {
    LaunchOptions options;
    std::string error;  // one line; non-empty when the command line is wrong
};

// Reads argv[1..]. Checks syntax, values and combinations; never touches the file system.
LaunchParse parseLaunchOptions(const std::vector<std::string>& args);
// The --help text.
std::string launchUsage();

// Frames of `frameTime` that cover `seconds`: ceil, forgiving the rounding of the division.
long framesCovering(double seconds, float frameTime);

// The most frames one run or one driver command may ask for: about 190 days at 60 fps, far
// beyond any real use, yet small enough that counts and products never overflow.
constexpr long kMaxFrames = 1'000'000'000L;

}  // namespace mud
