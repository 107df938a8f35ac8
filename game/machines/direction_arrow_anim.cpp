/*
 * Lights one of three arrows at a time in a repeating loop: one, two and three each pass light
 * their arrow's index and the name of the method to run next.
 */
#include "game/machines/direction_arrow_anim.h"

namespace mud::game {

void DirectionArrowAnim::describe(Schema<DirectionArrowAnim>& s) {
    s.field("Arrows", &DirectionArrowAnim::Arrows);
    s.field("interval", &DirectionArrowAnim::interval);
    s.method("one", &DirectionArrowAnim::one);
    s.method("two", &DirectionArrowAnim::two);
    s.method("three", &DirectionArrowAnim::three);
}

void DirectionArrowAnim::start() {
    one();
}

void DirectionArrowAnim::one() {
    light(0, "two");
}
void DirectionArrowAnim::two() {
    light(1, "three");
}
void DirectionArrowAnim::three() {
    light(2, "one");
}

void DirectionArrowAnim::light(size_t arrow, const char* next) {
    // The other two are switched off in the same pass; at 0.7 s each, a full round takes 2.1 s.
    for (size_t i = 0; i < 3; ++i) setEntryActive(unset_, *this, "Arrows", Arrows, i, i == arrow);
    invoke(next, interval);
}

}  // namespace mud::game
