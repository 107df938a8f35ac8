#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/math/vec.h"

namespace mud {

class Renderer;

// Which of the frame's drawables the scene renderer visits. A renderer that stood still since
// it was last culled (its sphere known, its transform and mesh unchanged) is filed by that
// sphere in a uniform grid on the ground plane; a frame then visits only the grid cells that
// may be in view and short of the fog's end, plus everything not filed (moving things, lamps,
// grounds, particles, lines). A write to a filed renderer's transform, or to its mesh, takes
// it out of the grid until it stands still again.
//
// A uniform grid rather than a tree: what is filed are buildings, props and streets of
// similar size spread over a level, cells are cheap to keep as objects come and go, and the
// frame asks for the small square of cells around the camera that the fog leaves.
//
// The visits come in the drawables' own order, so what is collected (and so drawn) is in the
// order a walk over every drawable would give.
class DrawableGrid {
public:
    // Metres: a cell's side. A sphere wider than kMaxRadius is not filed (always visited).
    static constexpr float kCell = 32.0f;
    static constexpr float kMaxRadius = 64.0f;

    struct View {
        const float (*planes)[4];  // six, inside where a x + b y + c z + d >= 0
        Vec3 eye;
        float fogReach;  // metres beyond which nothing shows; huge without fog
    };

    // The drawables' list was taken again: renderers[i] is drawable i's renderer, or null.
    // Entries of renderers no longer listed go (without touching them: they may be gone).
    void relist(const std::vector<Renderer*>& renderers);
    // Before a frame's visits: drops every entry when the mesh cache changed (the spheres were
    // taken from its meshes), and the renderers written since the last frame.
    void sync(unsigned meshGeneration);
    // The drawables to visit this frame, in ascending order; pieces of filed renderers left
    // unvisited go to skippedPieces.
    const std::vector<uint32_t>& visits(const View& view);
    int skippedPieces() const { return skippedPieces_; }

    // Drawable `drawable` is the renderer r, still since its sphere was taken: filed (a no-op
    // when it already is).
    void settle(uint32_t drawable, Renderer& r);
    // After r was culled piece by piece: its entry follows its new sphere, or goes.
    void culled(Renderer& r);

    bool filed(const Renderer& r) const;
    size_t size() const { return entries_.size() - free_.size(); }

private:
    struct Entry {
        Renderer* renderer = nullptr;  // null: a free slot
        uint32_t drawable = 0;
        Vec3 centre;
        float radius = 0;
        int pieces = 0;
        uint64_t cell = 0;
    };
    struct Cell {
        Vec3 min{1e30f, 1e30f, 1e30f}, max{-1e30f, -1e30f, -1e30f};  // around its spheres
        std::vector<uint32_t> slots;
    };
    static uint64_t keyOf(int x, int z);
    static int cellOf(float v);
    void add(Renderer& r, uint32_t drawable);
    void remove(Renderer& r);
    void clear();
    bool cellOut(const Cell& c, const View& v) const;

    std::vector<Entry> entries_;
    std::vector<uint32_t> free_;
    std::unordered_map<uint64_t, Cell> cells_;
    std::vector<char> filed_;        // by drawable
    std::vector<uint32_t> unfiled_;  // drawables visited every frame, ascending
    bool unfiledStale_ = true;
    unsigned generation_ = ~0u;
    int pieces_ = 0;  // of every entry
    std::vector<uint32_t> visits_, hits_;
    int skippedPieces_ = 0;
};

}  // namespace mud
