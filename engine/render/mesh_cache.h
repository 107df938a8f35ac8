#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/mesh_builder.h"

namespace mud {

// Points a mesh's instanced attributes (locations 2 to 8) at the InstanceData that starts
// `base` bytes into the bound array buffer.
constexpr int kLastInstanceAttribute = 8;
void pointInstanceAttributes(size_t base);

// Meshes on the GPU, one per distinct shape key. Needs a current context.
class MeshCache {
public:
    struct Entry {
        unsigned vao = 0, vbo = 0, ibo = 0;
        std::vector<MeshData::Part> parts;
        Vec3 min, max;
        bool scene = false;       // built for one scene (terrain, road): dropped with it
        bool axisFaces = false;   // every face is flat and faces along an axis: a box
        std::vector<int> chunks;  // the pieces of a big mesh, drawn instead of it where lit
        // A ground's pieces again with half and a quarter of the samples each way, parallel to
        // `chunks` (-1 where a piece has none): drawn in the distance, where they look alike.
        std::vector<int> coarse[2];
    };

    MeshCache() = default;
    ~MeshCache();
    MeshCache(const MeshCache&) = delete;
    MeshCache& operator=(const MeshCache&) = delete;

    // The mesh for a shape, built on first use. Per-scene meshes larger than `chunkSize` in x
    // or z also come with `chunks`: the same triangles in square pieces (for a collider-grid
    // ground, of a size near `chunkSize` that its coarse grids divide, and with `coarse`).
    int acquire(const MeshShape& shape, bool perScene, float chunkSize = 0);
    const Entry& entry(int id) const { return entries_[id]; }
    // The instance buffer layout is set on every VAO; the instanced attributes read from it.
    void setInstanceBuffer(unsigned buffer) { instanceBuffer_ = buffer; }
    // Frees the per-scene meshes; ids handed out before read as stale (generation changes).
    void dropSceneMeshes();
    unsigned generation() const { return generation_; }

private:
    int newEntry();
    int add(const MeshData& data, bool perScene);
    void upload(Entry& e, const MeshData& data);
    void release(Entry& e);
    std::vector<Entry> entries_;
    std::vector<int> free_;
    std::unordered_map<std::string, int> byKey_;
    unsigned instanceBuffer_ = 0;
    unsigned generation_ = 1;
};

}  // namespace mud
