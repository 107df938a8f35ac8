#pragma once

namespace mud {

// Registers the workshop's stage hands: the joint rocker, the camera-view switch and the
// prefab respawner.
void registerWorkshopKitTypes();

}  // namespace mud
