/*
 * Checks how a hit count drives five health icons, and how blasts and direct hits on a vehicle
 * feed that count. UserHealth::changeHealth reads GameConstants::hitCount and hides the one icon
 * that belongs to it. VehicleHealth sits above it and turns hits on the vehicle into lost icons,
 * then restores everything at the fifth. The count is a static that outlives the World, so the
 * fixture clears it around each test.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "game/combat/grenade.h"
#include "game/combat/user_health.h"
#include "game/combat/vehicle_health.h"
#include "game/state/game_constants.h"
#include "support/process_state.h"

namespace mud::test {
namespace {

using game::GameConstants;
using game::UserHealth;

class HealthIcons : public ::testing::Test {
protected:
    void SetUp() override {
        resetEngine();
        resetGameState();
        GameObject* bar = World::get().createObject("HealthBar");
        health = &bar->addComponent<UserHealth>();
        // Pointers to members let the loop fill the five separate fields. The order has to match
        // icons, because shown() reads that array from left to right.
        Ref<GameObject> UserHealth::*slots[] = {&UserHealth::health1, &UserHealth::health2,
                                                &UserHealth::health3, &UserHealth::health4,
                                                &UserHealth::health5};
        for (int i = 0; i < 5; ++i) {
            icons[i] = World::get().createObject("Icon" + std::to_string(i + 1), bar);
            health->*slots[i] = icons[i];
        }
    }
    void TearDown() override {
        GameConstants::hitCount = 0;
        World::get().reset();
    }
    // "11011": icons 1 to 5, 1 for shown.
    std::string shown() const {
        std::string s;
        for (GameObject* i : icons) s += i->activeSelf() ? '1' : '0';
        return s;
    }
    // Sets the count directly, without a vehicle, so a test can jump to a value or repeat it.
    void hitAt(int count) {
        GameConstants::hitCount = count;
        health->changeHealth();
    }
    UserHealth* health = nullptr;
    std::array<GameObject*, 5> icons{};
};

// Count n hides icon 6 - n: 1 hides the fifth, 5 hides the first.
TEST_F(HealthIcons, EachHitCountHidesItsOwnIconFromTheFifthDown) {
    const std::string after[] = {"11110", "11100", "11000", "10000", "00000"};
    for (int count = 1; count <= 5; ++count) {
        hitAt(count);
        EXPECT_EQ(shown(), after[count - 1]) << "hit count " << count;
    }
}

TEST_F(HealthIcons, CountsOutsideOneToFiveAndRepeatsChangeNothingMore) {
    struct Case {
        std::vector<int> counts;
        std::string shown;
    };
    // Each count touches only its own icon: 3 alone hides the third and leaves the fourth and
    // fifth shown. In {2, 0, 7, 2} only the 2 has an effect, and the 0 does not bring the fourth
    // icon back.
    const Case cases[] = {
        {{3, 3}, "11011"}, {{0}, "11111"}, {{-1}, "11111"}, {{6}, "11111"}, {{2, 0, 7, 2}, "11101"},
    };
    for (const Case& c : cases) {
        for (GameObject* i : icons) i->setActive(true);
        for (int n : c.counts) hitAt(n);
        EXPECT_EQ(shown(), c.shown) << "after " << testing::PrintToString(c.counts);
    }
}

TEST_F(HealthIcons, AMissingIconIsReportedAndTheOthersStay) {
    // Count 2 is the one that needs health4; the later hit with count 1 shows that the other slots
    // still work.
    health->health4 = nullptr;
    hitAt(2);
    EXPECT_TRUE(Log::contains("UserHealth.health4 is not set"));
    EXPECT_EQ(shown(), "11111");
    hitAt(1);
    EXPECT_EQ(shown(), "11110");
}

// A vehicle under fire: a blast in reach takes one icon however many colliders the vehicle
// has, and the fifth hit puts it back at its start with all five icons again.
TEST_F(HealthIcons, BlastsAndHitsOnTheVehicleTakeHealthAndTheFifthRespawnsIt) {
    registerPhysicsTypes();
    GameObject* jeep = World::get().createObject("Jeep");
    jeep->transform().setPosition({2, 0, 0});
    auto& body = jeep->addComponent<Rigidbody>();
    // Without this the jeep would fall a little in each frame and drift from the place where the
    // blasts are aimed.
    body.useGravity = false;
    jeep->addComponent<BoxCollider>();
    // The wheel adds a second collider to the same body, so counting per collider would take two
    // icons for one blast.
    World::get().createObject("Wheel", jeep)->addComponent<BoxCollider>();
    auto& vehicle = World::get().createObject("Watch")->addComponent<game::VehicleHealth>();
    vehicle.vehicle = jeep;
    vehicle.health = health;
    // Gives VehicleHealth its first frame while the jeep stands at x 2, the place the respawn
    // check expects it to return to.
    World::get().frame(1.0f / 60);

    auto blast = [](Vec3 at) {
        GameObject* g = World::get().createObject("Grenade");
        g->transform().setPosition(at);
        // A fuse of 0 goes off in the first frame, so the single frame below covers the whole
        // blast.
        g->addComponent<game::Grenade>().delayTime = 0;
        World::get().frame(1.0f / 60);
    };
    blast({0, 0, 0});
    EXPECT_EQ(shown(), "11110") << "one blast, one icon";
    blast({40, 0, 0});
    EXPECT_EQ(shown(), "11110") << "out of reach";
    // The lookup goes from a part of the vehicle to the component that watches it, even though
    // that component sits on another object. Watch itself is no part of the vehicle and yields
    // null.
    EXPECT_EQ(game::VehicleHealth::of(*jeep->child(0)), &vehicle) << "a shot at a wheel";
    EXPECT_EQ(game::VehicleHealth::of(*World::get().find("Watch")), nullptr);

    // Moved so that the return to x 2 can be seen. The first blast was hit one, hence the loop
    // from 2 to 4.
    jeep->transform().setPosition({30, 0, 5});  // driven away
    for (int hits = 2; hits <= 4; ++hits) vehicle.takeHit();
    EXPECT_EQ(shown(), "10000");
    // The fifth hit would leave "00000" on its own; the respawn resets the count and shows all the
    // icons in the same call.
    vehicle.takeHit();
    EXPECT_EQ(shown(), "11111");
    EXPECT_EQ(GameConstants::hitCount, 0);
    EXPECT_EQ(jeep->transform().position().x, 2.0f);
    EXPECT_TRUE(Log::contains("vehicle respawned"));
}

}  // namespace
}  // namespace mud::test
