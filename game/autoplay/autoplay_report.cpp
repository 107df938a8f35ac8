/*
 * Prints events as they happen and gathers one result per level for the closing table and the
 * overall verdict. Table and verdict read the same list in the order it was filled, so a level
 * counts only once it has been added.
 */
#include "game/autoplay/autoplay_report.h"

#include <cmath>
#include <cstdio>

#include "engine/core/time.h"
#include "game/state/records.h"

namespace mud::game {

namespace {

const char* outcomeName(LevelResult::Outcome o) {
    switch (o) {
        case LevelResult::Outcome::Complete:
            return "complete";
        case LevelResult::Outcome::Failed:
            return "failed";
        case LevelResult::Outcome::Locked:
            return "locked";
        case LevelResult::Outcome::NotPlayed:
            break;
    }
    return "not played";
}

}  // namespace

void AutoplayReport::say(std::string_view line) const {
    // The view need not end in a zero byte, so its length goes in as the precision, which printf
    // takes as an int.
    std::printf("[%6.1fs] %.*s\n", Time::realtimeSinceStartup(), static_cast<int>(line.size()),
                line.data());
    // Flushed per line, so a piped reader sees each event at once.
    std::fflush(stdout);
}

void AutoplayReport::add(LevelResult result) {
    results_.push_back(std::move(result));
}

void AutoplayReport::printTable() const {
    std::printf("\nlevel  result      time left   coins  stars       best  note\n");
    for (const LevelResult& r : results_) {
        char time[16] = "-";
        char coins[16] = "-";
        if (r.drove) {
            std::snprintf(time, sizeof time, "%.1f s", r.timeLeft);
            std::snprintf(coins, sizeof coins, "%+.0f", std::nearbyint(r.coins));
        }
        // The level's record as the run leaves it, earlier runs' included.
        const Record best = Records::read(r.level);
        char stars[8] = "-";
        std::string bestTime = "-";
        // Independent of drove: a level locked or failed this time can still show stars and a best
        // time.
        if (best.present) {
            std::snprintf(stars, sizeof stars, "%d/3", best.stars);
            bestTime = Records::formatTime(best.bestTimeLeft);
        }
        std::printf("%5d  %-10s  %9s  %6s  %5s  %9s  %s\n", r.level, outcomeName(r.outcome), time,
                    coins, stars, bestTime.c_str(), r.why.c_str());
    }
    std::fflush(stdout);
}

bool AutoplayReport::allComplete() const {
    // Without this the loop would pass an empty run as complete.
    if (results_.empty()) return false;
    for (const LevelResult& r : results_) {
        if (r.outcome != LevelResult::Outcome::Complete) return false;
    }
    return true;
}

}  // namespace mud::game
