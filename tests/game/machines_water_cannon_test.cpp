/*
 * Checks that a water cannon plays its particle system while the virtual axis or the F key is held
 * and stops it on release. Each input change is followed by two frames so that the cannon can read
 * it and act. A second, badly set up cannon must report its faults in the log.
 */
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/physics/particle_system.h"
#include "engine/physics_fixture.h"
#include "game/machines/water_cannon.h"

namespace mud::test {
namespace {

using game::WaterCannon;
using WaterCannonTest = PhysicsScene;

TEST_F(WaterCannonTest, TheWaterCannonSpraysWhileItsAxisOrKeyIsHeld) {
    GameObject* nozzle = object("Nozzle", {});
    auto& spray = nozzle->addComponent<ParticleSystem>();
    spray.playOnAwake = true;
    auto& cannon = nozzle->addComponent<WaterCannon>();
    frames(2);
    EXPECT_FALSE(spray.isPlaying());  // the cannon decides, not play-on-awake
    Input::setVirtualAxis("Water", 1);
    frames(2);
    EXPECT_TRUE(cannon.spraying());
    EXPECT_TRUE(spray.isPlaying());
    Input::setVirtualAxis("Water", 0);
    frames(2);
    EXPECT_FALSE(spray.isPlaying());
    Input::keyEvent(Key::F, true);
    frames(2);
    EXPECT_TRUE(spray.isPlaying());
    // Input state is shared, so the key is let go before the next cannon is added.
    Input::keyEvent(Key::F, false);

    GameObject* bad = object("Bad", {});
    bad->addComponent<WaterCannon>().key = "Fire";
    frames(1);
    EXPECT_TRUE(Log::contains("has no ParticleSystem"));
    EXPECT_TRUE(Log::contains("'Fire' is not a key name"));
}

}  // namespace
}  // namespace mud::test
