#pragma once

namespace mud {

// Registers the content helpers: generated terrain, roads and rivers, scattered and lined-up
// props, the town grid, movers, linked activation and the wheels' marks.
void registerContentTypes();

}  // namespace mud
