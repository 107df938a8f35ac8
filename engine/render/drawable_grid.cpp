/*
 * Files still renderers by the centre of their reach sphere into square cells over x and z, and
 * answers each frame with the drawable indices worth visiting. entries_ holds the spheres, cells_
 * lists entry slots, free_ recycles slots, and a renderer's cache holds its slot as gridSlot, so
 * these have to change together. relist() comes first, because it sizes filed_ and sets the
 * drawable indices; sync() then drops written renderers before visits() tests whole cells and
 * merges in the unfiled drawables.
 */
#include "engine/render/drawable_grid.h"

#include <algorithm>
#include <cmath>

#include "engine/core/object.h"
#include "engine/render/renderer.h"
#include "engine/render/renderer_cache.h"

namespace mud {

namespace {
// Metres a cell's test leaves to spare, far more than float rounding at a level's size: a
// cell is left out only where each sphere in it would fail the renderer's own test.
constexpr float kSlack = 0.05f;
// Bounds the cell index so that turning a huge coordinate into an int stays in range. At 32 metres
// a cell this is about 33,500 km each way; anything farther shares the border cell.
constexpr int kMaxCellIndex = 1 << 20;
}  // namespace

// z goes through uint32_t so that a negative one fills only the low half: keyOf(0, -1) is
// 0x00000000FFFFFFFF. Widened straight from int, its sign bits would overwrite x.
uint64_t DrawableGrid::keyOf(int x, int z) {
    return (uint64_t(uint32_t(x)) << 32) | uint32_t(z);
}

// Floor, not truncation: -0.5 belongs to cell -1 and 40 to cell 1. Truncating would make cell 0
// twice as wide as the others.
int DrawableGrid::cellOf(float v) {
    return int(std::clamp(std::floor(v / kCell), float(-kMaxCellIndex), float(kMaxCellIndex)));
}

void DrawableGrid::relist(const std::vector<Renderer*>& renderers) {
    std::vector<Entry> kept;
    for (uint32_t i = 0; i < renderers.size(); ++i) {
        Renderer* r = renderers[i];
        if (!r) continue;
        RendererCache& c = r->cache();
        if (c.gridSlot < 0) continue;
        // A cached slot counts only if the entry there points back at this renderer. Only listed
        // renderers are dereferenced; the entries' own pointers are just compared.
        if (size_t(c.gridSlot) >= entries_.size() || entries_[c.gridSlot].renderer != r) {
            c.gridSlot = -1;
            continue;
        }
        Entry e = entries_[c.gridSlot];
        e.drawable = i;
        c.gridSlot = int(kept.size());
        kept.push_back(e);
    }
    // The kept entries have no holes, so the free list starts empty. Rebuilding the cells also
    // tightens bounds that remove() had left loose.
    entries_ = std::move(kept);
    free_.clear();
    cells_.clear();
    filed_.assign(renderers.size(), 0);
    pieces_ = 0;
    for (uint32_t slot = 0; slot < entries_.size(); ++slot) {
        const Entry& e = entries_[slot];
        Cell& cell = cells_[e.cell];
        cell.min = {std::min(cell.min.x, e.centre.x - e.radius),
                    std::min(cell.min.y, e.centre.y - e.radius),
                    std::min(cell.min.z, e.centre.z - e.radius)};
        cell.max = {std::max(cell.max.x, e.centre.x + e.radius),
                    std::max(cell.max.y, e.centre.y + e.radius),
                    std::max(cell.max.z, e.centre.z + e.radius)};
        cell.slots.push_back(slot);
        filed_[e.drawable] = 1;
        pieces_ += e.pieces;
    }
    unfiledStale_ = true;
}

// Writes to the cache of each filed renderer, so they must all still exist. filed_ keeps its size,
// which lets add() go on accepting the same drawable indices until the next relist().
void DrawableGrid::clear() {
    for (Entry& e : entries_) {
        if (e.renderer) e.renderer->cache().gridSlot = -1;
    }
    entries_.clear();
    free_.clear();
    cells_.clear();
    std::fill(filed_.begin(), filed_.end(), 0);
    pieces_ = 0;
    unfiledStale_ = true;
}

void DrawableGrid::sync(unsigned meshGeneration) {
    if (meshGeneration != generation_) {
        clear();
        generation_ = meshGeneration;
    }
    // Writes are taken per object, so each filed renderer on a written object goes. After a
    // clear() the slots are already -1 and nothing is removed twice.
    for (GameObject* o : GameObject::takeRendererWrites()) {
        for (size_t i = 0; i < o->componentCount(); ++i) {
            if (auto* r = asComponent<Renderer>(o->component(i)); r && r->cache().gridSlot >= 0) {
                remove(*r);
            }
        }
    }
}

void DrawableGrid::add(Renderer& r, uint32_t drawable) {
    RendererCache& c = r.cache();
    const Vec3 at = c.reachCentre;
    const float radius = c.reachRadius;
    // The negated comparison also refuses a NaN radius. A refused renderer keeps gridSlot at -1
    // and stays among the unfiled, so it is visited every frame rather than lost.
    if (!(radius <= kMaxRadius) || !std::isfinite(at.x) || !std::isfinite(at.y) ||
        !std::isfinite(at.z) || drawable >= filed_.size()) {
        return;
    }
    uint32_t slot;
    if (free_.empty()) {
        slot = uint32_t(entries_.size());
        entries_.emplace_back();
    } else {
        slot = free_.back();
        free_.pop_back();
    }
    Entry& e = entries_[slot];
    e = {&r, drawable, at, radius, c.reachPieces, keyOf(cellOf(at.x), cellOf(at.z))};
    Cell& cell = cells_[e.cell];
    cell.min = {std::min(cell.min.x, at.x - radius), std::min(cell.min.y, at.y - radius),
                std::min(cell.min.z, at.z - radius)};
    cell.max = {std::max(cell.max.x, at.x + radius), std::max(cell.max.y, at.y + radius),
                std::max(cell.max.z, at.z + radius)};
    cell.slots.push_back(slot);
    filed_[drawable] = 1;
    unfiledStale_ = true;
    pieces_ += e.pieces;
    c.gridSlot = int(slot);
    r.gameObject().watchForRenderer();
}

// r must be filed: a gridSlot of -1 would turn into a huge index here. Callers test for it first.
void DrawableGrid::remove(Renderer& r) {
    RendererCache& c = r.cache();
    const uint32_t slot = uint32_t(c.gridSlot);
    c.gridSlot = -1;
    Entry& e = entries_[slot];
    // The cell keeps its bounds: still around what is left, only looser.
    if (auto it = cells_.find(e.cell); it != cells_.end()) {
        std::erase(it->second.slots, slot);
        if (it->second.slots.empty()) cells_.erase(it);
    }
    filed_[e.drawable] = 0;
    unfiledStale_ = true;
    pieces_ -= e.pieces;
    // The null marks the slot as free, so clear() passes over it and relist() cannot match it to a
    // renderer.
    e.renderer = nullptr;
    free_.push_back(slot);
}

void DrawableGrid::settle(uint32_t drawable, Renderer& r) {
    if (r.cache().gridSlot < 0) add(r, drawable);
}

void DrawableGrid::culled(Renderer& r) {
    const RendererCache& c = r.cache();
    if (c.gridSlot < 0) return;
    const Entry& e = entries_[c.gridSlot];
    // Exact float comparison is enough: the entry is a copy of these values, so any difference
    // means the sphere was taken anew.
    if (c.reachKnown && e.centre.x == c.reachCentre.x && e.centre.y == c.reachCentre.y &&
        e.centre.z == c.reachCentre.z && e.radius == c.reachRadius && e.pieces == c.reachPieces) {
        return;
    }
    // Copied out first, because remove() frees this slot and add() takes the same one back and
    // overwrites it.
    const uint32_t drawable = e.drawable;
    remove(r);
    if (c.reachKnown) add(r, drawable);
}

bool DrawableGrid::filed(const Renderer& r) const {
    return r.cache().gridSlot >= 0;
}

bool DrawableGrid::cellOut(const Cell& c, const View& v) const {
    // The box holds each sphere, so a box wholly behind a plane holds none that reaches it.
    for (int p = 0; p < 6; ++p) {
        const float* q = v.planes[p];
        // Takes the box corner farthest along the plane's normal. For the plane x - 10 >= 0 and a
        // box ending at x = 4, most is -6 and the cell is out.
        const float most = q[0] * (q[0] > 0 ? c.max.x : c.min.x) +
                           q[1] * (q[1] > 0 ? c.max.y : c.min.y) +
                           q[2] * (q[2] > 0 ? c.max.z : c.min.z) + q[3];
        if (most < -kSlack) return true;
    }
    // Distance from the eye to the box along one axis, 0 when the eye lies between its sides: for
    // a box from 32 to 64 and an eye at 20 it is 12.
    const float dx = std::max({c.min.x - v.eye.x, 0.0f, v.eye.x - c.max.x});
    const float dy = std::max({c.min.y - v.eye.y, 0.0f, v.eye.y - c.max.y});
    const float dz = std::max({c.min.z - v.eye.z, 0.0f, v.eye.z - c.max.z});
    return std::sqrt(dx * dx + dy * dy + dz * dz) > v.fogReach + kSlack;
}

const std::vector<uint32_t>& DrawableGrid::visits(const View& v) {
    if (unfiledStale_) {
        unfiledStale_ = false;
        unfiled_.clear();
        for (uint32_t i = 0; i < filed_.size(); ++i) {
            if (!filed_[i]) unfiled_.push_back(i);
        }
    }
    hits_.clear();
    int seen = 0;
    auto visit = [&](const Cell& cell) {
        if (cellOut(cell, v)) return;
        for (uint32_t slot : cell.slots) {
            hits_.push_back(entries_[slot].drawable);
            seen += entries_[slot].pieces;
        }
    };
    // A sphere within the fog's end has its centre within this of the eye, and a cell holds
    // the spheres centred in it: only the square of cells around the eye can show.
    const float reach = v.fogReach + kMaxRadius + kCell;
    const int x0 = cellOf(v.eye.x - reach), x1 = cellOf(v.eye.x + reach);
    const int z0 = cellOf(v.eye.z - reach), z1 = cellOf(v.eye.z + reach);
    // Counted in double, since two clamped sides multiply to more than an int holds. With a fog
    // reach of 200 and the eye at 0, reach is 296 and the cells run from -10 to 9, so 400 lookups;
    // with 400 cells or fewer, walking them all is chosen instead.
    const double square = (double(x1) - x0 + 1) * (double(z1) - z0 + 1);
    const bool placed = std::isfinite(v.eye.x) && std::isfinite(v.eye.z) && std::isfinite(reach);
    if (placed && square < double(cells_.size())) {
        for (int x = x0; x <= x1; ++x) {
            for (int z = z0; z <= z1; ++z) {
                if (auto it = cells_.find(keyOf(x, z)); it != cells_.end()) visit(it->second);
            }
        }
    } else {
        for (const auto& [key, cell] : cells_) visit(cell);
    }
    // Cells arrive in no useful order, and the merge needs both lists ascending; unfiled_ was
    // built that way. filed_ puts a drawable in one list or the other, so none is visited twice.
    std::sort(hits_.begin(), hits_.end());
    visits_.resize(hits_.size() + unfiled_.size());
    std::merge(hits_.begin(), hits_.end(), unfiled_.begin(), unfiled_.end(), visits_.begin());
    skippedPieces_ = pieces_ - seen;
    return visits_;
}

}  // namespace mud
