/*
 * Registers the loadingBar field with the schema and does nothing else.
 */
#include "game/frontend/radial_loading_bar.h"

namespace mud::game {

void RadialLoadingBar::describe(Schema<RadialLoadingBar>& s) {
    s.field("loadingBar", &RadialLoadingBar::loadingBar);
}

}  // namespace mud::game
