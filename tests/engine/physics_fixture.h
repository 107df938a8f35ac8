/*
 * Gives physics tests an empty world, short helpers to fill it and a fixed-step clock to run it.
 * SetUp resets the engine and gravity, the helpers add objects and components, and frames or
 * seconds then advance the world. PhysicsRecorder, attached to an object, collects its callbacks
 * for later checks. The pointers and references handed out belong to the world, so they must not
 * be used after TearDown resets it.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"
#include "support/process_state.h"

namespace mud::test {

// Records the physics callbacks its object receives.
class PhysicsRecorder : public Component {
public:
    static void describe(Schema<PhysicsRecorder>&) {}
    std::vector<std::string> triggers;  // names of the other colliders' objects
    // The force passed with each joint break, in order of arrival.
    std::vector<float> breaks;
    std::vector<std::string> particles;
    void onTriggerEnter(Collider& other) override { triggers.push_back(other.gameObject().name()); }
    void onJointBreak(float force) override { breaks.push_back(force); }
    void onParticleCollision(GameObject& other) override { particles.push_back(other.name()); }
};

// A scene built in code, stepped at the fixed frame time.
class PhysicsScene : public ::testing::Test {
public:
    static constexpr float kDt = 1.0f / 60.0f;

    void SetUp() override {
        // SetUp runs for each test in the process, and a test may also call it by hand, so the
        // flag keeps the type from being registered twice.
        static bool registered = false;
        if (!registered) {
            Registry::get().add<PhysicsRecorder>("PhysicsRecorder");
            registered = true;
        }
        resetEngine();
        Physics::setGravity({0, -9.81f, 0});
    }
    void TearDown() override { World::get().reset(); }

    void frames(int n) {
        for (int i = 0; i < n; ++i) World::get().frame(kDt);
    }
    // Rounds to the nearest frame, so that float error cannot drop one: 0.5 gives 30 frames and
    // 3.1 gives 186.
    void seconds(float s) { frames(static_cast<int>(s * 60.0f + 0.5f)); }

    static GameObject* object(const std::string& name, Vec3 position,
                              GameObject* parent = nullptr) {
        GameObject* o = World::get().createObject(name, parent);
        // Set after parenting and in world space, so a child's position is given as seen in the
        // scene, not relative to its parent.
        o->transform().setPosition(position);
        return o;
    }
    static BoxCollider& box(GameObject* o, Vec3 size, bool trigger = false) {
        auto& c = o->addComponent<BoxCollider>();
        c.size = size;
        c.isTrigger = trigger;
        return c;
    }
    static SphereCollider& sphere(GameObject* o, float radius, bool trigger = false) {
        auto& c = o->addComponent<SphereCollider>();
        c.radius = radius;
        c.isTrigger = trigger;
        return c;
    }
    static Rigidbody& body(GameObject* o, float mass = 1) {
        // With the default mass of 1, a force F held for one step changes the speed by F / 60.
        auto& b = o->addComponent<Rigidbody>();
        b.mass = mass;
        return b;
    }
    // A wide static floor whose top is at y = 0.
    static GameObject* floor(float size = 100) {
        GameObject* f = object("Floor", {0, -0.5f, 0});
        box(f, {size, 1, size});
        return f;
    }
};

}  // namespace mud::test
