#pragma once

namespace mud {

struct LaunchOptions;

// What every run of the game does around its frame loop, windowed or headless. The component
// types are registered before start (the engine's, then the game's).
class Session {
public:
    // Content folder, random seed, the preferences store, and (windowed only) the desktop's
    // URL opener: a headless run records the links it would open and starts nothing. False,
    // with one line on stderr, when another game holds the data directory.
    [[nodiscard]] static bool start(const LaunchOptions& options, bool windowed);
    // Quits as the application does: onApplicationQuit on every live component, then the
    // preferences store is saved. True when every write reached the disk.
    static bool quit();
};

}  // namespace mud
