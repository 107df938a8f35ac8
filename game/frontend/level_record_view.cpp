/*
 * Reads the stored records once, at start, and paints them into a level button's stars and time
 * and into the star total; nothing here refreshes them afterwards.
 */
#include "game/frontend/level_record_view.h"

#include <string>

#include "engine/core/object.h"
#include "engine/prefs/prefs.h"
#include "game/state/game_constants.h"
#include "game/state/records.h"

namespace mud::game {

namespace {
constexpr Color kStarEarned{0.98f, 0.78f, 0.25f, 1};
constexpr Color kStarDim{0, 0, 0, 0.45f};
}  // namespace

void LevelRecordView::describe(Schema<LevelRecordView>& s) {
    s.field("level", &LevelRecordView::level);
    s.field("stars", &LevelRecordView::stars);
    s.field("bestTime", &LevelRecordView::bestTime);
}

void LevelRecordView::paintStars(const std::vector<Ref<Image>>& stars, int earned) {
    for (size_t i = 0; i < stars.size(); ++i) {
        // With `earned` at 2 and three images, indices 0 and 1 turn gold and index 2 is dimmed. An
        // empty reference is skipped but still uses up its index.
        if (Image* img = stars[i].get()) img->color = int(i) < earned ? kStarEarned : kStarDim;
    }
}

void LevelRecordView::start() {
    // Without a stored count the default of 1 leaves only level 1 and below visible.
    if (level > Prefs::getInt(GameConstants::unlockedLevels, 1)) {
        gameObject().setActive(false);
        return;
    }
    const Record r = Records::read(level);
    paintStars(stars, r.stars);
    if (bestTime) {
        bestTime->text = r.present ? Records::formatTime(r.bestTimeLeft) : "";
    } else {
        logUnset("bestTime");
    }
}

void StarTotal::describe(Schema<StarTotal>& s) {
    s.field("text", &StarTotal::text);
}

void StarTotal::start() {
    if (!text) {
        logUnset("text");
        return;
    }
    // The maximum counts three stars for each level.
    text->text =
        std::to_string(Records::totalStars()) + " / " + std::to_string(3 * Records::kLevels);
}

}  // namespace mud::game
