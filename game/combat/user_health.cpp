/*
 * Turns the shared hit count into one hidden icon through a table of member pointers. changeHealth
 * reads the count without advancing it, so the count must be up to date before the call.
 */
#include "game/combat/user_health.h"

#include "game/state/game_constants.h"

namespace mud::game {

void UserHealth::describe(Schema<UserHealth>& s) {
    s.field("health1", &UserHealth::health1);
    s.field("health2", &UserHealth::health2);
    s.field("health3", &UserHealth::health3);
    s.field("health4", &UserHealth::health4);
    s.field("health5", &UserHealth::health5);
    s.method("changeHealth", &UserHealth::changeHealth);
}

// Hides one icon per call and does not catch up on earlier counts, so it relies on being called at
// each count from 1 to 5.
void UserHealth::changeHealth() {
    struct Icon {
        Ref<GameObject> UserHealth::*icon;
        const char* field;
    };
    // Hit count 1 hides health5, ..., 5 hides health1.
    static constexpr Icon kByHitCount[] = {{&UserHealth::health5, "health5"},
                                           {&UserHealth::health4, "health4"},
                                           {&UserHealth::health3, "health3"},
                                           {&UserHealth::health2, "health2"},
                                           {&UserHealth::health1, "health1"}};
    const int hits = GameConstants::hitCount;
    if (hits < 1 || hits > 5) return;
    // The range test above keeps the index within 0 to 4; a count of 2 gives index 1, health5's
    // neighbour health4.
    const Icon& icon = kByHitCount[hits - 1];
    GameObject* object = (this->*icon.icon).get();
    if (!object) {
        logUnset(icon.field);
        return;
    }
    object->setActive(false);
}

}  // namespace mud::game
