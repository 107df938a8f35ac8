#pragma once

#include <cstddef>
#include <vector>

namespace mud {

// Heights on a grid of `columns` x `rows` samples over x in [0, width] and z in [0, depth],
// row by row along +z. Each cell is two triangles split along its diagonal from (i + 1, j) to
// (i, j + 1), as the physics height field splits it, so the generator that shapes a ground,
// the collider the wheels touch and the mesh that is drawn all meet it in the same place.
struct HeightField {
    int columns = 0;
    int rows = 0;
    float width = 0;
    float depth = 0;
    std::vector<float> heights;

    // At least 2 x 2 samples, all present.
    bool valid() const {
        return columns >= 2 && rows >= 2 &&
               heights.size() == static_cast<size_t>(columns) * static_cast<size_t>(rows);
    }
    bool contains(float x, float z) const { return x >= 0 && z >= 0 && x <= width && z <= depth; }
    float at(int i, int j) const { return heights[static_cast<size_t>(j) * columns + i]; }
    float& at(int i, int j) { return heights[static_cast<size_t>(j) * columns + i]; }
    // The height at (x, z) on the cell's triangles, clamped to the edges; 0 when not valid.
    float heightAt(float x, float z) const;
};

// What a component offers to draw its object's ground from (the terrain collider's grid), so
// that the renderer reads the ground without knowing who shaped it. The version changes with
// every new grid.
class HeightFieldSource {
public:
    virtual ~HeightFieldSource() = default;
    virtual const HeightField& heightField() const = 0;
    virtual unsigned heightFieldVersion() const = 0;
};

}  // namespace mud
