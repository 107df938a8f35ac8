#pragma once

#include <vector>

#include "engine/core/registry.h"
#include "engine/ui/widgets.h"

namespace mud::game {

// Each level's stars and best time (game/state/records.h), and the level-complete panel's
// part that shows them. The star thresholds are content: seconds left on the countdown, one
// entry per level.
class LevelRecords : public Component {
public:
    static void describe(Schema<LevelRecords>& s);

    std::vector<float> twoStars;    // seconds left for two stars, by level - 1
    std::vector<float> threeStars;  // and for three
    std::vector<Ref<Image>> stars;  // the panel's three stars
    Ref<Text> timeLeftText;         // "57.1 s left"
    Ref<GameObject> newBest;        // "New best!", shown for a record run

    // A completion of `level` with `timeLeft` seconds left: the stars it earns, kept when it
    // beats the record, and shown on the panel.
    void recordRun(int level, float timeLeft);
    int starsFor(int level, float timeLeft) const;
};

}  // namespace mud::game
