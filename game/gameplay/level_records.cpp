/*
 * Rates a finished run by its seconds left, submits it to Records and shows the outcome on the
 * level-complete panel. recordRun does this in that order and relies on starsFor, which only reads
 * the thresholds and can be called alone. Unset text or badge references are logged and do not
 * keep the run from being submitted.
 */
#include "game/gameplay/level_records.h"

#include <limits>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "game/frontend/level_record_view.h"
#include "game/state/records.h"

namespace mud::game {

void LevelRecords::describe(Schema<LevelRecords>& s) {
    s.field("twoStars", &LevelRecords::twoStars);
    s.field("threeStars", &LevelRecords::threeStars);
    s.field("stars", &LevelRecords::stars);
    s.field("timeLeftText", &LevelRecords::timeLeftText);
    s.field("newBest", &LevelRecords::newBest);
}

int LevelRecords::starsFor(int level, float timeLeft) const {
    const size_t i = static_cast<size_t>(level - 1);
    // A level the table does not reach earns one star: a missing threshold is never met.
    constexpr float kNever = std::numeric_limits<float>::infinity();
    // The level test comes first because level 0 makes i wrap around to the largest size_t.
    const float two = level >= 1 && i < twoStars.size() ? twoStars[i] : kNever;
    const float three = level >= 1 && i < threeStars.size() ? threeStars[i] : kNever;
    return Records::starsFor(timeLeft, two, three);
}

void LevelRecords::recordRun(int level, float timeLeft) {
    const int earned = starsFor(level, timeLeft);
    const bool best = Records::submit(level, timeLeft, earned);
    // Paints the stars of this run, which may be fewer than those on record.
    LevelRecordView::paintStars(stars, earned);
    if (Text* t = timeLeftText.get()) {
        t->text = Records::formatTime(timeLeft) + " left";
    } else {
        logUnset("timeLeftText");
    }
    if (GameObject* o = newBest.get()) {
        o->setActive(best);
    } else {
        logUnset("newBest");
    }
    Log::info("level " + std::to_string(level) + ": " + std::to_string(earned) + " stars" +
              (best ? ", new best" : ""));
}

}  // namespace mud::game
