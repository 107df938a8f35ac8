#pragma once

#include <vector>

#include "engine/core/registry.h"
#include "engine/ui/widgets.h"

namespace mud::game {

// One level's record on its level-selection button: the stars earned and the best time left.
// A locked level shows none: the view hides its own object.
class LevelRecordView : public Component {
public:
    static void describe(Schema<LevelRecordView>& s);

    int level = 1;
    std::vector<Ref<Image>> stars;  // three
    Ref<Text> bestTime;

    void start() override;

    // Lights the first `earned` stars gold and dims the rest.
    static void paintStars(const std::vector<Ref<Image>>& stars, int earned);
};

// The main menu's count of the stars earned over every level.
class StarTotal : public Component {
public:
    static void describe(Schema<StarTotal>& s);
    Ref<Text> text;
    void start() override;
};

}  // namespace mud::game
