#include "engine/render/mesh_cache.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstddef>

#include "engine/render/instance_data.h"

namespace mud {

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
    std::vector<MeshData> pieces =
        perScene && chunkSize > 0 ? splitIntoChunks(data, chunkSize) : std::vector<MeshData>{};
    const int id = newEntry();
    {
        Entry& e = entries_[id];
        e.min = data.min;
        e.max = data.max;
        e.scene = perScene;
        e.axisFaces = shape.kind == MeshShape::Kind::Box;
        upload(e, data);
        e.parts = data.parts;
    }
    if (pieces.size() > 1) {
        for (const MeshData& piece : pieces) {
            const int c = newEntry();  // may grow entries_: index, do not hold references
            upload(entries_[c], piece);
            entries_[c].parts = piece.parts;
            entries_[c].min = piece.min;
            entries_[c].max = piece.max;
            entries_[c].scene = perScene;
            entries_[c].axisFaces = false;
            entries_[id].chunks.push_back(c);
        }
    }
    byKey_.emplace(std::move(key), id);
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
    // Per-instance model matrix (four columns) and tint, read from the shared instance buffer.
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    const GLsizei istride = sizeof(InstanceData);
    for (int c = 0; c < 4; ++c) {
        glEnableVertexAttribArray(2 + c);
        glVertexAttribPointer(2 + c, 4, GL_FLOAT, GL_FALSE, istride,
                              reinterpret_cast<void*>(offsetof(InstanceData, model) + c * 16));
        glVertexAttribDivisor(2 + c, 1);
    }
    glEnableVertexAttribArray(6);
    glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, istride,
                          reinterpret_cast<void*>(offsetof(InstanceData, tint)));
    glVertexAttribDivisor(6, 1);
    glEnableVertexAttribArray(7);
    glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, istride,
                          reinterpret_cast<void*>(offsetof(InstanceData, patternOffset)));
    glVertexAttribDivisor(7, 1);
    // The scene renderer re-points the instance attributes for every run it draws. Mesa packs
    // a VAO's attributes into shared vertex buffers until it has been changed and drawn five
    // times, then gives each its own: a second vertex layout, which the software rasteriser
    // compiles every vertex program again for, in a level's first frames. Empty draws reach
    // the lasting layout now; elsewhere they cost nothing.
    for (int k = 1; k <= 5; ++k) {
        glVertexAttribPointer(
            7, 4, GL_FLOAT, GL_FALSE, istride,
            reinterpret_cast<void*>(offsetof(InstanceData, patternOffset) + (k % 2) * istride));
        glDrawArrays(GL_TRIANGLES, 0, 0);
    }
    glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, istride,
                          reinterpret_cast<void*>(offsetof(InstanceData, patternOffset)));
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
