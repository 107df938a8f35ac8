#pragma once

namespace mud {

class HeadlessLoop;

// What `mudlark --headless --autoplay [--levels A-B] [--vehicle N]` asks of the game.
struct AutoplayRequest {
    int firstLevel = 1;
    int lastLevel = 0;             // 0: through the last level
    HeadlessLoop* loop = nullptr;  // steps frames; honours --frames, --seconds and quitting
    int vehicle = 0;               // a vehicle number: drive only this vehicle (--vehicle N)
};

// The autoplay demo is game code: the game registers it at start-up (from registerGameTypes),
// and the program calls it once the start scene is loaded. It runs frames through
// `request.loop`, prints one line per event on stdout and returns the process exit code.
using AutoplayFn = int (*)(const AutoplayRequest& request);

class Autoplay {
public:
    static void set(AutoplayFn fn);
    static AutoplayFn get();  // nullptr until the game registers one
};

}  // namespace mud
