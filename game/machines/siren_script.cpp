/*
 * Runs a four-step lamp pattern in a loop. Each step method passes its row index to show, which
 * sets the four lamps and schedules the method named in that row.
 */
#include "game/machines/siren_script.h"

namespace mud::game {

namespace {

constexpr float kStepSeconds = 0.1f;

struct SirenStep {
    bool lamps[4];
    const char* next;
};

// Row order matches the indexes 0 to 3 passed by first to fourth, and next must be a name
// registered in describe. Lamp 0 stays lit for two steps, 0.2 s, while lamp 1 joins it for the
// second only.
constexpr SirenStep kSteps[] = {
    {{true, false, false, false}, "second"},
    {{true, true, false, false}, "third"},
    {{false, false, true, false}, "fourth"},
    {{false, false, true, true}, "first"},
};

}  // namespace

void SirenScript::describe(Schema<SirenScript>& s) {
    s.field("siren", &SirenScript::siren);
    s.method("first", &SirenScript::first);
    s.method("second", &SirenScript::second);
    s.method("third", &SirenScript::third);
    s.method("fourth", &SirenScript::fourth);
}

void SirenScript::start() {
    first();
}

void SirenScript::first() {
    show(0);
}
void SirenScript::second() {
    show(1);
}
void SirenScript::third() {
    show(2);
}
void SirenScript::fourth() {
    show(3);
}

void SirenScript::show(int step) {
    const SirenStep& s = kSteps[step];
    for (size_t lamp = 0; lamp < 4; ++lamp) {
        setEntryActive(unset_, *this, "siren", siren, lamp, s.lamps[lamp]);
    }
    invoke(s.next, kStepSeconds);
}

}  // namespace mud::game
