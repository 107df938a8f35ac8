#pragma once

namespace mud {

// Registers the content helpers: generated terrain, roads and rivers, scattered and lined-up
// props, the town grid, movers, flocks and the water cannon.
void registerContentTypes();

}  // namespace mud
