#include <algorithm>
#include <string>

#include "engine/content/wheel_effects.h"
#include "engine/core/scene_manager.h"
#include "engine/physics/particle_system.h"
#include "engine/physics/raycast_vehicle.h"
#include "engine/physics/surface.h"
#include "engine/physics/terrain_collider.h"
#include "engine/vehicle/car_controller.h"
#include "engine/vehicle/handling_trial.h"
#include "physics_fixture.h"

namespace mud::test {
namespace {

const char* const kJeep = "prefabs/vehicles/jeep.json";
const char* const kPickup = "prefabs/vehicles/pickup.json";
const char* const kHauler = "prefabs/vehicles/hauler.json";
const char* const kRally = "prefabs/vehicles/rally.json";

// The shipped vehicles on the trial's pads: one run of the simulation, compared figure by
// figure, so that a later tuning cannot quietly swap the vehicles' characters.
class Handling : public PhysicsScene {
public:
    void SetUp() override {
        PhysicsScene::SetUp();
        SceneManager::setContentDir(MUD_CONTENT_DIR);
    }
    void TearDown() override {
        Surfaces::setWet(false);
        PhysicsScene::TearDown();
    }
};

TEST_F(Handling, TheSameLockTurnsWiderOnMudAndInTheRainThanOnDryTarmac) {
    for (const char* v : {kJeep, kPickup, kHauler, kRally}) {
        const HandlingFigures dry = measureHandling(v, {Surface::Tarmac, false});
        const HandlingFigures wet = measureHandling(v, {Surface::Tarmac, true});
        const HandlingFigures mud = measureHandling(v, {Surface::Mud, false});
        const HandlingFigures wetMud = measureHandling(v, {Surface::Mud, true});
        EXPECT_GT(mud.turnRadius, dry.turnRadius) << v;
        EXPECT_GT(wet.turnRadius, dry.turnRadius) << v;
        EXPECT_LT(wetMud.peakLateral, mud.peakLateral) << v;
        // Soft ground holds the wheels back.
        EXPECT_GT(mud.to100m, dry.to100m) << v;
    }
}

TEST_F(Handling, TheVehiclesKeepTheirCharacters) {
    HandlingFigures tarmac[4], mud[4];
    const char* names[4] = {kJeep, kPickup, kHauler, kRally};
    for (int i = 0; i < 4; ++i) {
        tarmac[i] = measureHandling(names[i], {Surface::Tarmac, false});
        mud[i] = measureHandling(names[i], {Surface::Mud, false});
    }
    enum { Jeep, Pickup, Hauler, Rally };
    // Acceleration: Rally, Pickup, Jeep, Hauler.
    EXPECT_LT(tarmac[Rally].to100m, tarmac[Pickup].to100m);
    EXPECT_LT(tarmac[Pickup].to100m, tarmac[Jeep].to100m);
    EXPECT_LT(tarmac[Jeep].to100m, tarmac[Hauler].to100m);
    for (int i : {Jeep, Pickup, Hauler}) {
        SCOPED_TRACE(names[i]);
        EXPECT_GT(tarmac[Rally].topSpeed, tarmac[i].topSpeed);
        // The Rally slides on mud where the others hold.
        EXPECT_GT(mud[Rally].peakSlip, 1.5f * mud[i].peakSlip);
    }
    for (int i : {Jeep, Pickup, Rally}) {
        SCOPED_TRACE(names[i]);
        EXPECT_LT(tarmac[Hauler].topSpeed, tarmac[i].topSpeed);
        EXPECT_GT(tarmac[Hauler].turnRadius, tarmac[i].turnRadius);
        EXPECT_GT(tarmac[Hauler].push, tarmac[i].push);
    }
    for (int i : {Pickup, Hauler, Rally}) {
        SCOPED_TRACE(names[i]);
        EXPECT_LT(tarmac[Jeep].turnRadius, tarmac[i].turnRadius);
        EXPECT_GT(tarmac[Jeep].bounce, tarmac[i].bounce);
    }
    // On mud the Pickup keeps the most grip and the Rally the least.
    for (int i : {Jeep, Hauler, Rally}) {
        SCOPED_TRACE(names[i]);
        EXPECT_GT(mud[Pickup].peakLateral, mud[i].peakLateral);
    }
    for (int i : {Jeep, Pickup, Hauler}) {
        SCOPED_TRACE(names[i]);
        EXPECT_LT(mud[Rally].peakLateral, mud[i].peakLateral);
    }
}

// A wheel reads the cell of the terrain's surface grid it stands on.
TEST_F(PhysicsScene, AWheelReadsTheSurfaceOfTheTerrainCellUnderIt) {
    struct Case {
        float x;
        Surface expected;
    };
    for (const Case c : {Case{10, Surface::Grass}, Case{30, Surface::Mud}}) {
        SCOPED_TRACE(c.x);
        World::get().reset();
        GameObject* ground = object("Ground", {0, 0, 0});
        auto& terrain = ground->addComponent<TerrainCollider>();
        terrain.width = terrain.depth = 40;
        terrain.setHeights(2, 2, {0, 0, 0, 0});
        // Two cells along x: grass below x = 20, mud beyond; one cell along z.
        ASSERT_TRUE(terrain.setSurfaces(2, 1, {Surface::Grass, Surface::Mud}));
        EXPECT_FALSE(terrain.setSurfaces(3, 1, {Surface::Grass}));
        GameObject* cart = object("Cart", {c.x, 0.8f, 20});
        Rigidbody& b = body(cart, 500);
        box(cart, {1.5f, 0.5f, 3});
        frames(0);
        RaycastVehicle vehicle(b);
        const int w = vehicle.addWheel({0.7f, 0, 1.2f}, 0.4f, 0.35f, true, {});
        frames(30);
        EXPECT_TRUE(vehicle.wheelContact(w).inContact);
        EXPECT_EQ(vehicle.wheelContact(w).surface, c.expected);
        EXPECT_EQ(terrain.surfaceAt({-5, 0, 5}), Surface::Grass);  // clamped to the edge cell
    }
}

// A Jeep thrown into a handbrake turn: on tarmac its sliding tyres leave marks and squeal; on
// mud they leave none and throw clods instead.
TEST_F(Handling, SlidingTyresMarkTarmacAndThrowMud) {
    struct Case {
        Surface ground;
        bool marks;
    };
    for (const Case c : {Case{Surface::Tarmac, true}, Case{Surface::Mud, false}}) {
        SCOPED_TRACE(Surfaces::name(c.ground));
        World::get().reset();
        GameObject* pad = object("Pad", {0, -0.5f, 0});
        box(pad, {200, 1, 200}).surface = c.ground;
        GameObject* car = SceneManager::instantiatePrefab(kJeep);
        ASSERT_NE(car, nullptr);
        car->transform().setPosition({0, 0.8f, -60});
        car->setActive(true);
        auto* drive = car->getComponent<CarController>();
        auto* effects = car->getComponent<WheelEffects>();
        ASSERT_TRUE(drive && effects);
        drive->inputSource = CarController::InputSource::Code;
        drive->audioType = CarController::AudioType::Off;
        seconds(1);
        drive->setInput(1, 0, 0, false);
        seconds(4);
        EXPECT_EQ(effects->markCount(), 0) << "a straight run marks nothing";
        drive->setInput(1, 1, 0, true);
        float squeal = 0;
        size_t clods = 0;
        for (int i = 0; i < 60; ++i) {
            frames(1);
            squeal = std::max(squeal, effects->skidVolume());
            for (size_t k = 0; k < car->childCount(); ++k) {
                if (auto* ps = car->child(k)->getComponent<ParticleSystem>()) {
                    if (car->child(k)->name().rfind("WheelSpray", 0) == 0) {
                        clods = std::max(clods, ps->particles().size());
                    }
                }
            }
        }
        EXPECT_EQ(effects->markCount() > 0, c.marks);
        EXPECT_EQ(squeal > 0, c.marks);
        EXPECT_EQ(clods > 0, !c.marks);
    }
}

}  // namespace
}  // namespace mud::test
