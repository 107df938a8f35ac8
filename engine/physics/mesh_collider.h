#pragma once

#include <vector>

#include "engine/physics/collider.h"

namespace mud {

// A triangle mesh: a procedural one (box, plane, ramp) sized by `size`, or a vertex list.
// On a moving body (or with `convex`) the mesh's convex hull is used.
class MeshCollider : public Collider {
public:
    enum class Mesh { Custom, Box, Plane, Ramp };
    static void describe(Schema<MeshCollider>& s);

    ShapeField<Mesh> mesh = Mesh::Box;
    // Box: full extents around the origin. Plane: x by z at y = 0. Ramp: x by z, rising
    // from y = 0 at -z/2 to y = size.y at +z/2.
    ShapeField<Vec3> size = Vec3{1, 1, 1};
    ShapeField<bool> convex = false;
    // Custom mesh: vertices and triangles (three indices each, any winding).
    std::vector<Vec3> vertices;
    std::vector<int> triangles;

    // Replaces the mesh with a custom one, e.g. a road ribbon generated at load.
    void setMesh(std::vector<Vec3> vertices, std::vector<int> triangles);
    // The triangles in use (procedural or custom), in local units.
    const std::vector<Vec3>& meshVertices() const { return builtVertices_; }
    const std::vector<int>& meshTriangles() const { return builtTriangles_; }

    void shape(ShapeDesc& out) const override;

protected:
    void prepareShape() override;

private:
    std::vector<Vec3> builtVertices_;
    std::vector<int> builtTriangles_;
    unsigned version_ = 0;
};

}  // namespace mud
