#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/registry.h"
#include "engine/math/vec.h"
#include "engine/physics/surface.h"

namespace mud {

class Rigidbody;

// What a collider asks the physics world to build, in its own object's local units (before
// scale). Mesh and height data are borrowed: the collider keeps them alive and bumps
// `dataVersion` whenever it replaces them.
struct ShapeDesc {
    enum class Kind { Box, Sphere, Capsule, ConvexHull, TriangleMesh, HeightField };
    Kind kind = Kind::Box;
    Vec3 center;
    Vec3 size{1, 1, 1};  // box: full extents; height field: (width, 0, depth)
    float radius = 0.5f;
    float height = 2.0f;  // capsule: total height, caps included
    int direction = 1;    // capsule axis: 0 x, 1 y, 2 z
    const std::vector<Vec3>* vertices = nullptr;
    const std::vector<int>* triangles = nullptr;
    const std::vector<float>* heights = nullptr;  // rows x columns, row-major, z by x
    int columns = 0;
    int rows = 0;
    unsigned dataVersion = 0;
};

// Counts writes to any collider's shape fields, so that a physics step compares shapes only
// after one: comparing every collider of a level every step cost more than the step itself.
unsigned shapeWrites();
void noteShapeWrite();

// A collider field that the shape is built from. It reads as its value; writing it (from
// code, a scene file or the driver) tells the physics world to compare shapes before the
// next step.
template <class T>
class ShapeField {
public:
    using WrappedType = T;
    constexpr ShapeField() = default;
    constexpr ShapeField(T value) : value_(value) {}
    ShapeField(const ShapeField&) = default;
    ShapeField& operator=(const ShapeField& other) { return *this = other.value_; }
    ShapeField& operator=(T value) {
        value_ = value;
        noteShapeWrite();
        return *this;
    }
    operator const T&() const { return value_; }
    const T& get() const { return value_; }
    friend bool operator==(const ShapeField& a, const T& b) { return a.value_ == b; }

private:
    T value_{};
};

// Base of every collider. Solid colliders on an object with a rigid body, or on a child of
// one, form that body's shape; without a body they are static. Triggers never push; they
// report onTriggerEnter when they start to overlap another collider and one of the two
// belongs to a rigid body.
class Collider : public Component {
public:
    struct State;  // the physics world's record of this collider

    Collider();
    ~Collider() override;
    static void describe(Schema<Collider>& s);

    ShapeField<bool> isTrigger = false;
    Surface surface = Surface::Tarmac;  // what a wheel on it grips

    // The surface at a world point on this collider; a terrain has one per cell.
    virtual Surface surfaceAt(Vec3 world) const;

    // The body that moves this collider: on its object or the nearest ancestor; null if none.
    Rigidbody* attachedRigidbody() const;
    // Unique for the life of the process; orders query results and trigger reports.
    uint64_t id() const { return id_; }

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    // The shape as it should be now; compared each step, so a changed size or radius is
    // picked up. Mesh and terrain data are read when the collider enters the world and when
    // replaced through their setters.
    virtual void shape(ShapeDesc& out) const = 0;
    State* state() const { return state_.get(); }

protected:
    // Called before the shape is built: derived data (generated meshes, heights) is made here.
    virtual void prepareShape() {}

private:
    friend class PhysicsWorld;
    uint64_t id_;
    std::unique_ptr<State> state_;
};

}  // namespace mud
