#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/physics/physics.h"
#include "engine/render/render_types.h"
#include "engine/vehicle/vehicle_types.h"
#include "game/register_game.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    mud::Log::setEcho(false);
    mud::registerEngineTypes();
    // Fixture scenes use the renderer's, physics' and vehicle's components too.
    mud::registerRenderTypes();
    mud::registerPhysicsTypes();
    mud::registerVehicleTypes();
    mud::game::registerGameTypes();
    return RUN_ALL_TESTS();
}
