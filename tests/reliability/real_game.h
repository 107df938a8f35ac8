#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/math/vec.h"

namespace mud {
class Button;
class GameObject;
}  // namespace mud

namespace mud::test {

// The shipped game run inside the test process: the real content, every engine and game type
// (registered by the test main), and World::frame stepped directly, which is far faster than
// the driver. One "process" of the game at a time.
class RealGame {
public:
    // A new process of the game: clock, input, screen, ads, audio pause, the game state and the
    // log start again; the store starts empty, in memory.
    static void startProcess(std::uint64_t seed);
    // The game quits and the player starts it again: onApplicationQuit, the store saved, then a
    // new process that keeps the store and starts at the main menu.
    static void restartProcess();
    // Replaces the scene now, as a start scene or the driver's load would; "" or the error.
    static std::string load(const std::string& scene);

    // Buttons a player could press now: active, enabled, interactable.
    static std::vector<Button*> pressableButtons();
    static Vec2 centreOf(const GameObject& object);

    static bool isProblem(const Log::Line& line) { return line.level != Log::Level::Info; }
};

// Random player input for one frame at a time: clicks on pressable buttons, taps and drags of
// the pointer, the keys a player has (Escape as Back, F5, arrows), and uneven frame times.
class Monkey {
public:
    explicit Monkey(std::uint64_t seed) : rng_(seed) {}

    struct Counts {
        long clicks = 0, taps = 0, drags = 0, keys = 0, adsFinished = 0;
    };

    // Feeds this frame's input and returns its real frame time.
    float nextFrame();
    // Only clicks, about one every `every` frames.
    void clickNow();
    const Counts& counts() const { return counts_; }
    std::mt19937_64& rng() { return rng_; }

private:
    bool chance(double p);
    bool driving();
    void feedPointer(double pressRate);
    void feedKeys();
    void feedAds();

    std::mt19937_64 rng_;
    Counts counts_;
    int dragFramesLeft_ = 0;
    Vec2 dragAt_{};
    bool tapUpNext_ = false;
    int keyHeldFrames_ = 0;
    int heldKey_ = 0;
    int framesToLook_ = 0;
    bool vehicleOut_ = false;
};

}  // namespace mud::test
