#pragma once

#include <string>

#include "game/state/catalogue.h"

namespace mud::game {

// The player's best run of each level, in the preferences store:
//
//   "bestTime<N>"  float  the most seconds left on the countdown at a completion of level N
//   "stars<N>"     int    1..3, the stars that run earned
//
// Both absent: no record. A record whose time is not a number from 0 to kMaxTimeLeft, or
// whose stars are not 1 to 3, is damaged: it reads as no record (logged once for each level)
// and the next completion writes a sound one. Coins and unlocking never read these.
struct Record {
    bool present = false;
    float bestTimeLeft = 0;
    int stars = 0;
};

class Records {
public:
    static constexpr float kMaxTimeLeft = 3600;
    static constexpr int kLevels = kLevelCount;

    static std::string bestTimeKey(int level);
    static std::string starsKey(int level);

    static Record read(int level);
    // 1 for a completion, 2 from `twoStars` seconds left, 3 from `threeStars`.
    static int starsFor(float timeLeft, float twoStars, float threeStars);
    // Keeps the run when it beats the record (more time left) or there is none; true when it
    // did, and then the store holds it, unsaved. A run that is no better changes nothing.
    static bool submit(int level, float timeLeft, int stars);
    // The stars of every level's record.
    static int totalStars();
    // "57.1 s": tenths, as the autoplay reports time left.
    static std::string formatTime(float seconds);
};

}  // namespace mud::game
