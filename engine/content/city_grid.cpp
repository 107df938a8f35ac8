/*
 * Builds a whole city under its own object when it awakes: ground and street lines, then block
 * after block with pavement, lamps and buildings, and finally the parked cars. Positions are local
 * to the grid, whose middle is the origin, and streetLineX and streetLineZ give the street centres
 * that the rest is measured from. One random state, started from the seed, is passed by reference
 * through the blocks and the parking, so the order of the draws is part of the result: an added or
 * dropped draw changes everything built after it.
 */
#include "engine/content/city_grid.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/render/mesh_renderer.h"

namespace mud {
namespace {

// Blocks per side and floors per building: the meshes and props grow with both.
constexpr int kMaxBlocks = 32;
constexpr int kMaxFloors = 60;
constexpr float kLineWidth = 0.18f;
constexpr float kLineHeight = 0.02f;
constexpr float kParkingSlot = 6.5f;
constexpr float kParkingFromCorner = 7.0f;  // beyond the crossing, so turns stay free
constexpr float kParkingInset = 1.4f;       // from the kerb to the middle of a parked car
constexpr float kLampInset = 1.0f;
constexpr float kParapet = 0.6f;

// Steps a linear congruential generator that wraps at 32 bits, and keeps the upper 24 bits, which
// a float holds exactly. The result is at least 0 and stays below 1, and the callers' scaling to
// whole numbers relies on that.
float nextUnit(unsigned& state) {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
}

// The collider, present only when solid is set, has the same size as the mesh.
GameObject* addBox(GameObject& parent, const std::string& name, Vec3 localPos, Vec3 size,
                   const std::string& material, bool solid) {
    GameObject* o = World::get().createObject(name, &parent);
    o->transform().setLocalPosition(localPos);
    auto& r = o->addComponent<MeshRenderer>();
    r.mesh = "box";
    r.size = size;
    r.materials = {material};
    if (solid) o->addComponent<BoxCollider>().size = size;
    return o;
}

std::string indexed(const char* base, int a, int b) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%s_%02d_%02d", base, a, b);
    return buf;
}

}  // namespace

void CityGrid::describe(Schema<CityGrid>& s) {
    s.field("blocksX", &CityGrid::blocksX, 1, kMaxBlocks);
    s.field("blocksZ", &CityGrid::blocksZ, 1, kMaxBlocks);
    s.field("blockSize", &CityGrid::blockSize);
    s.field("streetWidth", &CityGrid::streetWidth);
    s.field("kerbHeight", &CityGrid::kerbHeight);
    s.field("groundMargin", &CityGrid::groundMargin);
    s.field("seed", &CityGrid::seed);
    s.field("minFloors", &CityGrid::minFloors, 0, kMaxFloors);
    s.field("maxFloors", &CityGrid::maxFloors, 0, kMaxFloors);
    s.field("floorHeight", &CityGrid::floorHeight);
    s.field("setback", &CityGrid::setback);
    s.field("buildingMaterials", &CityGrid::buildingMaterials);
    s.field("roofMaterial", &CityGrid::roofMaterial);
    s.field("groundMaterial", &CityGrid::groundMaterial);
    s.field("pavementMaterial", &CityGrid::pavementMaterial);
    s.field("lineMaterial", &CityGrid::lineMaterial);
    s.field("lampPrefab", &CityGrid::lampPrefab);
    s.field("parkedCarPrefabs", &CityGrid::parkedCarPrefabs);
    s.field("parkedCarChance", &CityGrid::parkedCarChance);
    s.field("openBlocks", &CityGrid::openBlocks);
    s.field("keepClear", &CityGrid::keepClear);
    s.field("keepClearRadius", &CityGrid::keepClearRadius);
}

// Street k runs along the low side of block k, and n blocks have n + 1 streets. With 4 blocks, k =
// 0 lies at -2 pitches, k = 2 at 0 and k = 4 at +2.
float CityGrid::streetLineX(int k) const {
    return (k - blocksX * 0.5f) * pitch();
}
float CityGrid::streetLineZ(int k) const {
    return (k - blocksZ * 0.5f) * pitch();
}

// Each entry of openBlocks is a pair of block indices, cut to whole numbers: (2.9, 1) means block
// 2, 1.
bool CityGrid::isOpen(int i, int j) const {
    return std::any_of(openBlocks.begin(), openBlocks.end(), [&](Vec2 b) {
        return static_cast<int>(b.x) == i && static_cast<int>(b.y) == j;
    });
}

// Takes a world position and measures on the ground plane only, so height does not count. Empty
// references are skipped, and a radius of 0 leaves every place clear.
bool CityGrid::clearOf(Vec3 world) const {
    const float r2 = keepClearRadius * keepClearRadius;
    for (const auto& k : keepClear) {
        if (!k) continue;
        Vec3 d = k->transform().position() - world;
        if (d.x * d.x + d.z * d.z < r2) return false;
    }
    return true;
}

void CityGrid::awake() {
    if (blocksX < 1 || blocksZ < 1 || blockSize <= 0 || streetWidth <= 0) {
        Log::error(gameObject().path() + ": CityGrid needs at least one block and positive sizes");
        return;
    }
    // buildBlock picks a material modulo the size of this list, so it must not be empty.
    if (buildingMaterials.empty()) buildingMaterials.push_back("default");
    // The unsigned product wraps and sends neighbouring seeds to distant states; seed 0 starts at
    // 1.
    unsigned rng = static_cast<unsigned>(seed) * 2654435761u + 1u;
    buildGround();
    for (int j = 0; j < blocksZ; ++j) {
        for (int i = 0; i < blocksX; ++i) buildBlock(i, j, rng);
    }
    // Comes after all the blocks, so changes to the parking settings leave the buildings as they
    // are.
    buildParking(rng);
}

void CityGrid::buildGround() {
    // The blocks' pitches reach from the centre of the first street to the centre of the last;
    // streetWidth adds the outer halves of those two. With 4 blocks at a pitch of 50, streets 10
    // wide and a margin of 20, that is 200 + 10 + 40 = 250.
    const float spanX = blocksX * pitch() + streetWidth + 2 * groundMargin;
    const float spanZ = blocksZ * pitch() + streetWidth + 2 * groundMargin;
    // One unit thick and centred at -0.5, so its top is at height 0.
    addBox(gameObject(), "Ground", {0, -0.5f, 0}, {spanX, 1, spanZ}, groundMaterial, true);
    GameObject* lines = World::get().createObject("Lines", &gameObject());
    const float lengthX = blocksX * pitch(), lengthZ = blocksZ * pitch();
    for (int k = 0; k <= blocksZ; ++k) {
        addBox(*lines, indexed("AlongX", k, 0), {0, kLineHeight * 0.5f, streetLineZ(k)},
               {lengthX, kLineHeight, kLineWidth}, lineMaterial, false);
    }
    for (int k = 0; k <= blocksX; ++k) {
        addBox(*lines, indexed("AlongZ", k, 0), {streetLineX(k), kLineHeight * 0.5f, 0},
               {kLineWidth, kLineHeight, lengthZ}, lineMaterial, false);
    }
}

void CityGrid::buildBlock(int i, int j, unsigned& rng) {
    const float cx = (streetLineX(i) + streetLineX(i + 1)) * 0.5f;
    const float cz = (streetLineZ(j) + streetLineZ(j + 1)) * 0.5f;
    GameObject* block = World::get().createObject(indexed("Block", i, j), &gameObject());
    block->transform().setLocalPosition({cx, 0, cz});
    GameObject* pavement = addBox(*block, "Pavement", {0, kerbHeight * 0.5f, 0},
                                  {blockSize, kerbHeight, blockSize}, pavementMaterial, true);
    // The collider exists because addBox was called with solid set; without it this pointer would
    // be null.
    pavement->getComponent<BoxCollider>()->surface = Surface::Kerb;

    if (!lampPrefab.empty()) {
        const float c = blockSize * 0.5f - kLampInset;
        const Vec3 corners[4] = {{-c, 0, -c}, {c, 0, -c}, {c, 0, c}, {-c, 0, c}};
        for (int k = 0; k < 4; ++k) {
            // clearOf compares world positions, while the corners are local to the block.
            Vec3 world = block->transform().transformPoint(corners[k] + Vec3{0, kerbHeight, 0});
            if (!clearOf(world)) continue;
            GameObject* lamp = SceneManager::instantiatePrefab(lampPrefab, block);
            // The same prefab would be tried at the other corners, so one failure ends the loop.
            if (!lamp) break;
            lamp->setName(indexed("Lamp", k, 0));
            lamp->transform().setLocalPosition(corners[k] + Vec3{0, kerbHeight, 0});
            lamp->transform().setLocalRotation(Quat::euler(0, 45.0f + 90.0f * k + 180.0f, 0));
        }
    }
    // The pavement and lamps are already in place. An open block makes no draws, so opening one
    // also changes the buildings of the blocks after it.
    if (isOpen(i, j)) return;

    // Lots: one to three a side, each a building of its own height and look.
    const float inner = blockSize - 2 * setback;
    // Along x, 1, 2 and 3 lots are equally likely. Along z the factor 2.5 makes 3 lots half as
    // likely as 1 or 2: draws below 0.4 give 1, below 0.8 give 2, the rest 3.
    const int nx = 1 + static_cast<int>(nextUnit(rng) * 3),
              nz = 1 + static_cast<int>(nextUnit(rng) * 2.5f);
    const float lotX = inner / nx, lotZ = inner / nz;
    for (int b = 0; b < nz; ++b) {
        for (int a = 0; a < nx; ++a) {
            // From 1 up to nearly 4, shared by the two sides as the building sits in the middle of
            // its lot. Lots have to be wider than that for the size to stay positive.
            const float gapX = 1.0f + nextUnit(rng) * 3, gapZ = 1.0f + nextUnit(rng) * 3;
            // Both ends are included: with 2 and 5 the draw is scaled by 4, which adds 0 to 3. A
            // result of 0 still gets one floor of height below.
            const int floors =
                minFloors + static_cast<int>(nextUnit(rng) * (maxFloors - minFloors + 1));
            const float h = std::max(floors, 1) * floorHeight;
            const Vec3 size{lotX - gapX, h, lotZ - gapZ};
            // Lot centres: with an inner side of 30 and 3 lots they lie at -10, 0 and 10. The base
            // rests on top of the pavement.
            const Vec3 at{-inner * 0.5f + (a + 0.5f) * lotX, kerbHeight + h * 0.5f,
                          -inner * 0.5f + (b + 0.5f) * lotZ};
            const std::string& look =
                buildingMaterials[static_cast<size_t>(nextUnit(rng) * buildingMaterials.size()) %
                                  buildingMaterials.size()];
            GameObject* house = addBox(*block, indexed("Building", a, b), at, size, look, true);
            // The parent's origin is the middle of the building, so h / 2 is its top. The roof
            // juts out 0.15 on each side.
            addBox(*house, "Roof", {0, h * 0.5f + kParapet * 0.5f, 0},
                   {size.x + 0.3f, kParapet, size.z + 0.3f}, roofMaterial, false);
        }
    }
}

void CityGrid::buildParking(unsigned& rng) {
    if (parkedCarPrefabs.empty()) return;
    GameObject* parked = World::get().createObject("ParkedCars", &gameObject());
    // From the street's centre line to the middle of a parked car: a street 10 wide gives 5 - 1.4
    // = 3.6.
    const float lane = streetWidth * 0.5f - kParkingInset;
    int index = 0;
    auto park = [&](Vec3 local, float heading) {
        // Each slot costs one draw, and a second picks the prefab only if the slot is taken and
        // clear. A chance of 0 parks nothing; at 1 no slot is skipped here.
        if (nextUnit(rng) >= parkedCarChance) return;
        if (!clearOf(transform().transformPoint(local))) return;
        size_t pick =
            static_cast<size_t>(nextUnit(rng) * parkedCarPrefabs.size()) % parkedCarPrefabs.size();
        GameObject* car = SceneManager::instantiatePrefab(parkedCarPrefabs[pick], parked);
        if (!car) return;
        char name[24];
        // The index moves on only for cars that were made, so the numbers have no gaps.
        std::snprintf(name, sizeof name, "Parked_%03d", index++);
        car->setName(name);
        car->transform().setLocalPosition(local);
        car->transform().setLocalRotation(Quat::euler(0, heading, 0));
    };
    // Streets along x, then along z; both kerbs, one block at a time.
    for (int k = 0; k <= blocksZ; ++k) {
        for (int i = 0; i < blocksX; ++i) {
            // With street centres at 0 and 50 and a width of 10, slots run from 12 to 38, at 12,
            // 18.5, 25, 31.5 and 38. When the crossings leave no room, x1 falls below x0 and the
            // loop places nothing.
            const float x0 = streetLineX(i) + streetWidth * 0.5f + kParkingFromCorner;
            const float x1 = streetLineX(i + 1) - streetWidth * 0.5f - kParkingFromCorner;
            for (float x = x0; x <= x1; x += kParkingSlot) {
                park({x, 0, streetLineZ(k) - lane}, 90);
                park({x, 0, streetLineZ(k) + lane}, 270);
            }
        }
    }
    for (int k = 0; k <= blocksX; ++k) {
        for (int j = 0; j < blocksZ; ++j) {
            const float z0 = streetLineZ(j) + streetWidth * 0.5f + kParkingFromCorner;
            const float z1 = streetLineZ(j + 1) - streetWidth * 0.5f - kParkingFromCorner;
            for (float z = z0; z <= z1; z += kParkingSlot) {
                // Here the kerb offset goes on x, and cars on opposite kerbs again face opposite
                // ways.
                park({streetLineX(k) + lane, 0, z}, 0);
                park({streetLineX(k) - lane, 0, z}, 180);
            }
        }
    }
}

}  // namespace mud
