#pragma once

#include <vector>

#include "engine/core/registry.h"
#include "game/machines/unset_log.h"

namespace mud::game {

// Three direction arrows lit one after another, pointing the way through a turn.
class DirectionArrowAnim : public Component {
public:
    static void describe(Schema<DirectionArrowAnim>& s);

    std::vector<Ref<GameObject>> Arrows;  // the three arrows, in order
    float interval = 0.7f;                // seconds each arrow stays lit

    void one();
    void two();
    void three();

    void start() override;

private:
    void light(size_t arrow, const char* next);
    UnsetLog unset_;
};

}  // namespace mud::game
