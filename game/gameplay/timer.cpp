/*
 * Counts a level's time down and fails the run once. start picks the limit for the active level
 * and hands it to startTimer, which resets the state and takes a first step at once; update then
 * steps every frame. While stop is false, a step lowers timeLeft, splits it into minutes and
 * seconds, shows it, warns, and last checks for failure.
 */
#include "game/gameplay/timer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "engine/core/time.h"
#include "engine/core/world.h"
#include "game/gameplay/game_play_manager.h"
#include "game/state/catalogue.h"
#include "game/state/game_constants.h"

namespace mud::game {
namespace {

// Seconds to drive each level, indexed by level - 1.
constexpr std::array<float, kLevelCount> kTimeLimits = {130, 130, 130, 150, 130,
                                                        190, 190, 150, 280, 330};
constexpr float kDefaultTimeLimit = 300.0f;
constexpr float kFailAtOrBelow = 1.0f;
constexpr float kDisplayInterval = 0.2f;

}  // namespace

void Timer::describe(Schema<Timer>& s) {
    s.field("timeLeft", &Timer::timeLeft);
    s.field("stop", &Timer::stop);
    s.field("text", &Timer::text);
    s.field("warnFrom", &Timer::warnFrom);
    s.field("warnColor", &Timer::warnColor);
    s.field("tick", &Timer::tick);
    s.method("startTimer", &Timer::startTimer);
}

float Timer::timeLimitFor(int level) {
    if (level < 1 || level > static_cast<int>(kTimeLimits.size())) return kDefaultTimeLimit;
    return kTimeLimits[level - 1];
}

void Timer::start() {
    gpm = World::get().findObjectOfType<GamePlayManager>();
    if (!gpm) logUnset("gpm");
    if (text) {
        // Taken before startTimer, whose first step already writes the text's colour through warn.
        normalColor_ = text->color;
    } else {
        logUnset("text");
    }
    startTimer(timeLimitFor(GameConstants::activeLevel));
}

void Timer::startTimer(float from) {
    stop = false;
    timeLeft = from;
    gameOverCalled_ = false;
    lastTick_ = -1;
    step();
    startRoutine(display());
}

void Timer::update() {
    step();
}

void Timer::step() {
    if (stop) return;
    timeLeft -= Time::deltaTime();
    minutes_ = std::floor(timeLeft / 60.0f);
    // The cap keeps showTime from rounding up to 60: at 119.7 s left the remainder 59.7 becomes 59
    // and reads 1:59, not 1:60.
    seconds_ = std::min(std::fmod(timeLeft, 60.0f), 59.0f);
    // Minutes floor to -1 as soon as timeLeft drops below 0. Zeroing both makes this last step
    // show 0:00, and it still reaches the failure check below.
    if (minutes_ < 0) {
        stop = true;
        minutes_ = 0;
        seconds_ = 0;
    }
    showTime();
    warn();
    if (timeLeft <= kFailAtOrBelow && !gameOverCalled_) {
        gameOverCalled_ = true;
        if (gpm) gpm->GameOver(FailReason::TimeUp);
    }
}

void Timer::warn() {
    const bool warning = timeLeft <= warnFrom;
    if (text) text->color = warning ? warnColor : normalColor_;
    // One tick for each whole second shown, down to the one the run fails at.
    const int second = static_cast<int>(std::ceil(timeLeft));
    // With warnFrom at 10 the ticks fall on 10 down to 2: 1.3 s left still rounds up to 2, and
    // from 1.0 s on no tick plays.
    if (!warning || second == lastTick_ || timeLeft <= kFailAtOrBelow) return;
    lastTick_ = second;
    if (tick) tick->play();
}

void Timer::showTime() {
    if (!text) return;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d:%02d", static_cast<int>(minutes_),
                  static_cast<int>(std::floor(seconds_ + 0.5f)));
    text->text = buf;
}

Routine Timer::display() {
    while (!stop) {
        showTime();
        co_await Seconds{kDisplayInterval};
    }
}

}  // namespace mud::game
