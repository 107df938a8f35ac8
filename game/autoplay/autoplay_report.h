#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mud::game {

// How one level of an autoplay run ended.
struct LevelResult {
    enum class Outcome { NotPlayed, Complete, Failed, Locked };
    int level = 0;
    Outcome outcome = Outcome::NotPlayed;
    std::string why;     // a failure's cause, or why the level was not played
    bool drove = false;  // the countdown ran: the time left and the coins mean something
    float timeLeft = 0;  // seconds on the countdown when the level ended
    double coins = 0;    // change of the coin balance over the level
};

// What the autoplay prints on stdout: one line per event, stamped with the run's clock, and
// a closing table with one row per level.
class AutoplayReport {
public:
    void say(std::string_view line) const;
    void add(LevelResult result);
    void printTable() const;
    bool allComplete() const;
    const std::vector<LevelResult>& results() const { return results_; }

private:
    std::vector<LevelResult> results_;
};

}  // namespace mud::game
