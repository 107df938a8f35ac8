#include "engine/render/mesh_cache.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>

#include "engine/render/gl_api.h"
#include "engine/render/instance_data.h"

namespace mud {
namespace {

constexpr float kSkirtDepth = 2.5f;  // metres: more than a coarse ground strays from the fine

}  // namespace

MeshCache::~MeshCache() {
    for (Entry& e : entries_) release(e);
}

int MeshCache::newEntry() {
    if (!free_.empty()) {
        int id = free_.back();
        free_.pop_back();
        return id;
    }
    entries_.emplace_back();
    return static_cast<int>(entries_.size() - 1);
}

int MeshCache::acquire(const MeshShape& shape, bool perScene, float chunkSize) {
    std::string key = shape.key();
    if (auto it = byKey_.find(key); it != byKey_.end()) return it->second;
    MeshData data = buildMesh(shape);
    // A ground's pieces follow lines of its coarsest grid, so every level of detail meets its
    // neighbours on the same border.
    MeshShape coarse[2];
    const bool ground = perScene && chunkSize > 0 && coarseTerrain(shape, 2, coarse[0]) &&
                        coarseTerrain(shape, 4, coarse[1]);
    if (ground) {
        const float spacing = 4.0f * shape.grid.width / float(shape.grid.columns - 1);
        chunkSize = spacing * std::max(1.0f, std::round(chunkSize / spacing));
    }
    std::vector<int> cells;
    std::vector<MeshData> pieces = perScene && chunkSize > 0
                                       ? splitIntoChunks(data, chunkSize, &cells)
                                       : std::vector<MeshData>{};
    const int id = add(data, perScene);
    entries_[id].axisFaces = shape.kind == MeshShape::Kind::Box;
    if (pieces.size() > 1) {
        for (const MeshData& piece : pieces) {
            const int c = add(piece, perScene);  // may grow entries_: index, hold no references
            entries_[id].chunks.push_back(c);
        }
        for (int level = 0; ground && level < 2; ++level) {
            std::vector<int> coarseCells;
            std::vector<MeshData> coarsePieces =
                splitIntoChunks(buildMesh(coarse[level]), chunkSize, &coarseCells);
            for (int cell : cells) {
                const auto at = std::find(coarseCells.begin(), coarseCells.end(), cell);
                if (at == coarseCells.end()) {
                    entries_[id].coarse[level].push_back(-1);
                    continue;
                }
                MeshData& piece = coarsePieces[size_t(at - coarseCells.begin())];
                addSkirts(piece, kSkirtDepth);
                const int c = add(piece, perScene);
                entries_[id].coarse[level].push_back(c);
            }
        }
    }
    byKey_.emplace(std::move(key), id);
    return id;
}

void pointInstanceAttributes(size_t base) {
    const GLsizei stride = sizeof(InstanceData);
    const size_t vectors[] = {
        offsetof(InstanceData, rows),          offsetof(InstanceData, rows) + 16,
        offsetof(InstanceData, rows) + 32,     offsetof(InstanceData, tint),
        offsetof(InstanceData, patternOffset), offsetof(InstanceData, patternColor),
        offsetof(InstanceData, emission)};
    for (int v = 0; v < int(std::size(vectors)); ++v) {
        glVertexAttribPointer(2 + v, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(base + vectors[v]));
    }
}

int MeshCache::add(const MeshData& data, bool perScene) {
    const int id = newEntry();
    Entry& e = entries_[id];
    upload(e, data);
    e.parts = data.parts;
    e.min = data.min;
    e.max = data.max;
    e.scene = perScene;
    return id;
}

void MeshCache::upload(Entry& e, const MeshData& data) {
    glGenVertexArrays(1, &e.vao);
    glGenBuffers(1, &e.vbo);
    glGenBuffers(1, &e.ibo);
    glBindVertexArray(e.vao);
    glBindBuffer(GL_ARRAY_BUFFER, e.vbo);
    glBufferData(GL_ARRAY_BUFFER, data.vertices.size() * sizeof(MeshData::Vertex),
                 data.vertices.data(), GL_STATIC_DRAW);
    const GLsizei stride = sizeof(MeshData::Vertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(MeshData::Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(MeshData::Vertex, normal)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, e.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, data.indices.size() * sizeof(uint32_t),
                 data.indices.data(), GL_STATIC_DRAW);
    // Per-instance model matrix (four columns), tint, pattern offset and material, read from
    // the shared instance buffer.
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    const GLsizei istride = sizeof(InstanceData);
    for (int a = 2; a <= kLastInstanceAttribute; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    pointInstanceAttributes(0);
    // The scene renderer re-points the instance attributes for every run it draws. Mesa packs
    // a VAO's attributes into shared vertex buffers until it has been changed and drawn five
    // times, then gives each its own: a second vertex layout, which the software rasteriser
    // compiles every vertex program again for, in a level's first frames. Empty draws reach
    // the lasting layout now; elsewhere they cost nothing.
    for (int k = 1; k <= 5; ++k) {
        glVertexAttribPointer(
            kLastInstanceAttribute, 4, GL_FLOAT, GL_FALSE, istride,
            reinterpret_cast<void*>(offsetof(InstanceData, emission) + (k % 2) * istride));
        glDrawArrays(GL_TRIANGLES, 0, 0);
    }
    glVertexAttribPointer(kLastInstanceAttribute, 4, GL_FLOAT, GL_FALSE, istride,
                          reinterpret_cast<void*>(offsetof(InstanceData, emission)));
    glBindVertexArray(0);
}

void MeshCache::release(Entry& e) {
    if (e.vao) glDeleteVertexArrays(1, &e.vao);
    if (e.vbo) glDeleteBuffers(1, &e.vbo);
    if (e.ibo) glDeleteBuffers(1, &e.ibo);
    e = Entry{};
}

void MeshCache::dropSceneMeshes() {
    for (auto it = byKey_.begin(); it != byKey_.end();) {
        Entry& e = entries_[it->second];
        if (e.scene) {
            for (int c : e.chunks) {
                release(entries_[c]);
                free_.push_back(c);
            }
            for (const auto& level : e.coarse) {
                for (int c : level) {
                    if (c < 0) continue;
                    release(entries_[c]);
                    free_.push_back(c);
                }
            }
            release(e);
            free_.push_back(it->second);
            it = byKey_.erase(it);
        } else {
            ++it;
        }
    }
    ++generation_;
}

}  // namespace mud
