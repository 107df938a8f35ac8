/*
 * Turns the mesh kind and size, or the custom lists, into one vertex list and one index list, and
 * lends them to the physics code by pointer. prepareShape() rebuilds the lists, and shape() only
 * points at what was built last, so prepareShape() has to run before a shape is made from the
 * description.
 */
#include "engine/physics/mesh_collider.h"

#include <utility>

namespace mud {

namespace {

void makeBox(Vec3 s, std::vector<Vec3>& v, std::vector<int>& t) {
    Vec3 h = s * 0.5f;
    // For s = (2, 4, 6) the corners lie at x = ±1, y = ±2, z = ±3. Corners 0 to 3 are the -z face
    // and 4 to 7 the +z face; the 12 triangles below index them in that order.
    v = {{-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, h.y, -h.z}, {-h.x, h.y, -h.z},
         {-h.x, -h.y, h.z},  {h.x, -h.y, h.z},  {h.x, h.y, h.z},  {-h.x, h.y, h.z}};
    t = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
         3, 6, 2, 3, 7, 6, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5};
}

void makePlane(Vec3 s, std::vector<Vec3>& v, std::vector<int>& t) {
    float x = s.x * 0.5f, z = s.z * 0.5f;
    v = {{-x, 0, -z}, {x, 0, -z}, {x, 0, z}, {-x, 0, z}};
    t = {0, 2, 1, 0, 3, 2};
}

// A wedge rising along +z: flat at -z/2, size.y high at +z/2.
void makeRamp(Vec3 s, std::vector<Vec3>& v, std::vector<int>& t) {
    float x = s.x * 0.5f, z = s.z * 0.5f, y = s.y;
    v = {{-x, 0, -z}, {x, 0, -z}, {-x, 0, z}, {x, 0, z}, {-x, y, z}, {x, y, z}};
    t = {0, 4, 5, 0, 5, 1, 0, 1, 3, 0, 3, 2, 2, 3, 5, 2, 5, 4, 0, 2, 4, 1, 5, 3};
}

}  // namespace

void MeshCollider::describe(Schema<MeshCollider>& s) {
    s.base<Collider>();
    s.field("mesh", &MeshCollider::mesh,
            {{"Custom", Mesh::Custom},
             {"Box", Mesh::Box},
             {"Plane", Mesh::Plane},
             {"Ramp", Mesh::Ramp}});
    s.field("size", &MeshCollider::size);
    s.field("convex", &MeshCollider::convex);
    s.field("vertices", &MeshCollider::vertices);
    s.field("triangles", &MeshCollider::triangles);
}

void MeshCollider::setMesh(std::vector<Vec3> v, std::vector<int> t) {
    // Has to be set before prepareShape(), which reads the custom lists for this kind alone.
    mesh = Mesh::Custom;
    vertices = std::move(v);
    triangles = std::move(t);
    prepareShape();
}

void MeshCollider::prepareShape() {
    std::vector<Vec3> v;
    std::vector<int> t;
    switch (mesh) {
        case Mesh::Custom:
            v = vertices;
            t = triangles;
            break;
        case Mesh::Box:
            makeBox(size, v, t);
            break;
        case Mesh::Plane:
            makePlane(size, v, t);
            break;
        case Mesh::Ramp:
            makeRamp(size, v, t);
            break;
    }
    // Unchanged lists keep their version, so preparing the same mesh twice does not count as a
    // change.
    if (v == builtVertices_ && t == builtTriangles_) return;
    builtVertices_ = std::move(v);
    builtTriangles_ = std::move(t);
    ++version_;
    noteShapeWrite();
}

void MeshCollider::shape(ShapeDesc& out) const {
    out.kind = convex ? ShapeDesc::Kind::ConvexHull : ShapeDesc::Kind::TriangleMesh;
    // Size and the procedural kind take part in the comparison that spots a changed mesh.
    out.size = size;
    out.direction = static_cast<int>(mesh.get());
    // These two addresses stay the same after a rebuild, so new contents show up only through
    // dataVersion.
    out.vertices = &builtVertices_;
    out.triangles = &builtTriangles_;
    out.dataVersion = version_;
}

}  // namespace mud
