// One vehicle, 50 dynamic boxes and about 480 static boxes (none on the vehicle's circle) on a
// 256 x 256 height field: the mean cost of a 1/60 s frame of ours (our components, one physics
// step) beside the same world stepped on Bullet alone, whose vehicle drives as ours does (the
// same engine force, steering and top speed; both distances printed). The ground is tarmac:
// the reference's tyres have one grip everywhere and no rolling resistance, which is ours on
// dry tarmac (a terrain's default, grass, would hold ours back). Goals: a ratio of at most
// 1.25 and under 1 ms a step.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_table.h"
#include "bench/yardsticks/bullet_reference_world.h"
#include "engine/core/object.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/terrain_collider.h"
#include "engine/vehicle/car_controller.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr int kSide = 256;
constexpr float kExtent = 512;
constexpr int kStatics = 500;
constexpr int kDynamics = 50;
constexpr int kWarmUp = 120;  // steps
constexpr int kSteps = 600;
constexpr int kRounds = 5;
constexpr float kEngineForce = 4000;
constexpr float kSteer = 0.3f;  // keeps the car on a circle inside the field
constexpr double kRatioGoal = 1.25;
constexpr float kCarX = 256, kCarZ = 200, kOpenRadius = 60;

using Clock = std::chrono::steady_clock;

// Our scene, built in code; returns the layout for the reference world to copy.
mud::BulletReferenceWorld::Layout buildOurs(mud::CarController*& car) {
    mud::World& w = mud::World::get();
    w.reset();
    mud::BulletReferenceWorld::Layout out;

    mud::GameObject* ground = w.createObject("Terrain");
    auto& terrain = ground->addComponent<mud::TerrainCollider>();
    terrain.surface = mud::Surface::Tarmac;
    terrain.width = terrain.depth = kExtent;
    std::vector<float> heights(kSide * kSide);
    for (int z = 0; z < kSide; ++z) {
        for (int x = 0; x < kSide; ++x) {
            heights[z * kSide + x] = 3 * std::sin(float(x) * 0.05f) * std::cos(float(z) * 0.04f);
        }
    }
    terrain.setHeights(kSide, kSide, heights);
    out.width = out.depth = kExtent;
    out.columns = out.rows = kSide;
    out.heights = terrain.samples();

    auto groundAt = [&](float x, float z) { return terrain.heightAt(x, z); };
    for (int i = 0; i < kStatics; ++i) {
        float x = 16 + float(i % 25) * 19.5f, z = 16 + float(i / 25) * 24;
        // The cars circle on open ground: one stuck on a rock would cost the solver nothing.
        if (std::hypot(x - kCarX, z - kCarZ) < kOpenRadius) continue;
        mud::Vec3 p{x, groundAt(x, z) + 0.5f, z};
        mud::GameObject* o = w.createObject("Rock");
        o->transform().setPosition(p);
        o->addComponent<mud::BoxCollider>();
        out.statics.push_back(p);
    }
    for (int i = 0; i < kDynamics; ++i) {
        float x = 150 + float(i % 10) * 6, z = 300 + float(i / 10) * 6;
        mud::Vec3 p{x, groundAt(x, z) + 1.0f, z};
        mud::GameObject* o = w.createObject("Crate");
        o->transform().setPosition(p);
        o->addComponent<mud::Rigidbody>().mass = 20;
        o->addComponent<mud::BoxCollider>();
        out.dynamics.push_back(p);
    }
    out.dynamicMass = 20;

    mud::Vec3 start{kCarX, groundAt(kCarX, kCarZ) + 0.9f, kCarZ};
    out.carStart = start;
    mud::GameObject* c = w.createObject("Car");
    c->transform().setPosition(start);
    c->addComponent<mud::Rigidbody>().mass = 1200;
    c->addComponent<mud::BoxCollider>();
    c->getComponent<mud::BoxCollider>()->size = {1.8f, 0.6f, 4};
    c->getComponent<mud::BoxCollider>()->center = {0, 0.3f, 0};
    car = &c->addComponent<mud::CarController>();
    car->inputSource = mud::CarController::InputSource::Code;
    car->audioType = mud::CarController::AudioType::Off;
    car->engineForce = kEngineForce;
    car->wheelPositions = {{-0.8f, 0, 1.3f}, {0.8f, 0, 1.3f}, {-0.8f, 0, -1.3f}, {0.8f, 0, -1.3f}};
    car->setInput(1, kSteer, 0, false);
    return out;
}

}  // namespace

int main() {
    mud::registerEngineTypes();
    mud::CarController* car = nullptr;
    mud::BulletReferenceWorld::Layout layout = buildOurs(car);
    mud::BulletReferenceWorld bare(layout);
    mud::World::get().frame(kDt);  // builds our world's shapes, as Bullet's was built above
    const float steer = kSteer * car->maxSteerAngle, top = car->topSpeed;
    auto stepBare = [&] { bare.step(kDt, kEngineForce, steer, top); };
    stepBare();

    // The first two seconds: the crates fall, land and settle.
    auto t0 = Clock::now();
    for (int i = 0; i < kWarmUp; ++i) mud::World::get().frame(kDt);
    auto t1 = Clock::now();
    for (int i = 0; i < kWarmUp; ++i) stepBare();
    auto t2 = Clock::now();
    double busyOurs = std::chrono::duration<double, std::milli>(t1 - t0).count() / kWarmUp;
    double busyBare = std::chrono::duration<double, std::milli>(t2 - t1).count() / kWarmUp;

    // Rounds alternate between the two, so that both see the same machine load.
    // Both cars must really drive for the comparison to hold: the distance each covers, along
    // the ground, is printed beside the figures.
    std::vector<double> ours, theirs;
    double ourDistance = 0, theirDistance = 0;
    auto along = [](mud::Vec3 a, mud::Vec3 b) { return std::hypot(b.x - a.x, b.z - a.z); };
    long stepsBefore = mud::Physics::stepCount();
    for (int r = 0; r < kRounds; ++r) {
        // The path, a point each step (the same small cost on both sides).
        mud::Vec3 at = car->transform().position();
        auto t0 = Clock::now();
        for (int i = 0; i < kSteps; ++i) {
            mud::World::get().frame(kDt);
            const mud::Vec3 now = car->transform().position();
            ourDistance += along(at, now);
            at = now;
        }
        auto t1 = Clock::now();
        at = bare.carPosition();
        for (int i = 0; i < kSteps; ++i) {
            stepBare();
            const mud::Vec3 now = bare.carPosition();
            theirDistance += along(at, now);
            at = now;
        }
        auto t2 = Clock::now();
        ours.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count() / kSteps);
        theirs.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count() / kSteps);
    }
    long steps = mud::Physics::stepCount() - stepsBefore;

    using namespace mud::bench;
    const double a = median(ours), b = median(theirs);
    std::fprintf(stderr, "physics_step: steps run by ours %ld (expected %d); car speed %.1f\n",
                 steps, kRounds * kSteps, car->speed());
    printHeader();
    const std::string world = "1 vehicle, " + std::to_string(kDynamics) + " dynamic and " +
                              std::to_string(layout.statics.size()) + " static boxes on a " +
                              std::to_string(kSide) + "x" + std::to_string(kSide) + " height field";
    print({"physics step, built world (" + world + "), crates settling", ms(busyOurs),
           "Bullet alone, same layout: " + ms(busyBare), ratio(busyOurs / busyBare),
           "ratio <= 1.25, under 1 ms",
           verdict(busyOurs / busyBare <= kRatioGoal && busyOurs < 1)});
    char moved[160];
    std::snprintf(moved, sizeof moved,
                  " (cars capped at %.0f m/s on tarmac drove %.0f m, ours, and %.0f m, Bullet's, "
                  "in %d rounds of %.0f s)",
                  double(top), ourDistance, theirDistance, kRounds, double(kSteps * kDt));
    print({"physics step, built world, settled, car driving", ms(a),
           "Bullet alone, same layout: " + ms(b) + moved, ratio(a / b), "ratio <= 1.25, under 1 ms",
           verdict(a / b <= kRatioGoal && a < 1)});
    mud::World::get().reset();
    return 0;
}
