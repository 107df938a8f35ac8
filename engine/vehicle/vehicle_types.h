#pragma once

namespace mud {

// Registers the vehicle module's component types.
void registerVehicleTypes();

}  // namespace mud
