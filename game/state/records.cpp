/*
 * Keeps the best run of a level under two preference keys. submit judges a new run against what
 * read returns, so a damaged pair counts as no record and is overwritten by the next valid run.
 */
#include "game/state/records.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <set>

#include "engine/core/log.h"
#include "engine/prefs/prefs.h"

namespace mud::game {

std::string Records::bestTimeKey(int level) {
    return "bestTime" + std::to_string(level);
}

std::string Records::starsKey(int level) {
    return "stars" + std::to_string(level);
}

Record Records::read(int level) {
    const std::string timeKey = bestTimeKey(level), starKey = starsKey(level);
    if (!Prefs::hasKey(timeKey) && !Prefs::hasKey(starKey)) return {};
    // The NaN default fails the isfinite test below, so stars stored without a time count as
    // damaged; a time without stars fails through its default of 0.
    const float t = Prefs::getFloat(timeKey, std::numeric_limits<float>::quiet_NaN());
    const int stars = Prefs::getInt(starKey, 0);
    if (std::isfinite(t) && t >= 0 && t <= kMaxTimeLeft && stars >= 1 && stars <= 3) {
        return {true, t, stars};
    }
    static std::set<int> reported;
    if (reported.insert(level).second) {
        Log::warning("record of level " + std::to_string(level) + " is damaged (" + timeKey + ", " +
                     starKey + "); read as no record");
    }
    return {};
}

int Records::starsFor(float timeLeft, float twoStars, float threeStars) {
    // Negated so that NaN, for which every comparison is false, gives 1 star too.
    if (!(timeLeft >= 0)) return 1;
    if (timeLeft >= threeStars) return 3;
    if (timeLeft >= twoStars) return 2;
    return 1;
}

bool Records::submit(int level, float timeLeft, int stars) {
    if (level < 1 || level > kLevels || !std::isfinite(timeLeft)) return false;
    timeLeft = std::fmin(std::fmax(timeLeft, 0.0f), kMaxTimeLeft);
    stars = stars < 1 ? 1 : stars > 3 ? 3 : stars;
    const Record old = read(level);
    if (old.present && timeLeft <= old.bestTimeLeft) return false;
    Prefs::setFloat(bestTimeKey(level), timeLeft);
    // Stars never drop: 50 s with 2 stars against a record of 40 s with 3 stores 50 s and 3 stars.
    Prefs::setInt(starsKey(level), old.present && old.stars > stars ? old.stars : stars);
    return true;
}

int Records::totalStars() {
    int total = 0;
    for (int level = 1; level <= kLevels; ++level) total += read(level).stars;
    return total;
}

std::string Records::formatTime(float seconds) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f s", static_cast<double>(seconds));
    return buf;
}

}  // namespace mud::game
