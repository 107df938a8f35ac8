/*
 * Writes one log line on each enable and each disable, and keeps no state.
 */
#include "game/diagnostics/my_test.h"

#include "engine/core/log.h"

namespace mud::game {

void MyTest::describe(Schema<MyTest>&) {}

void MyTest::onEnable() {
    Log::info("Screen Enabled");
}

void MyTest::onDisable() {
    Log::info("Screen Disabled");
}

}  // namespace mud::game
