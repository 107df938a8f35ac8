#pragma once

#include <string>
#include <vector>

#include "engine/core/registry.h"

namespace mud {

// Generates a town at load: a street grid of `blocksX` x `blocksZ` blocks centred on this
// object, asphalt with centre lines, raised pavements with kerbs, buildings of several storeys
// on each block, a street lamp at every pavement corner and cars parked along the kerbs.
// Blocks listed in `openBlocks` (block column, block row) keep their pavement only: squares,
// parks and yards that the scene dresses by hand. Street k runs along x = streetLine(k) (and
// z = streetLine(k)), so routes can be written against the same numbers.
class CityGrid : public Component {
public:
    static void describe(Schema<CityGrid>& s);

    int blocksX = 6;
    int blocksZ = 6;
    float blockSize = 60;
    float streetWidth = 14;
    float kerbHeight = 0.15f;
    float groundMargin = 60;  // asphalt beyond the outer streets
    int seed = 1;
    int minFloors = 2;
    int maxFloors = 9;
    float floorHeight = 3.2f;
    float setback = 3;  // pavement between kerb and facade
    std::vector<std::string> buildingMaterials{"building_brick"};
    std::string roofMaterial = "roof";
    std::string groundMaterial = "asphalt";
    std::string pavementMaterial = "pavement";
    std::string lineMaterial = "road_line";
    std::string lampPrefab;
    std::vector<std::string> parkedCarPrefabs;  // one picked at random for each parked car
    float parkedCarChance = 0.25f;
    std::vector<Vec2> openBlocks;
    // Nothing is parked and no lamp stands within `keepClearRadius` of these (level content).
    std::vector<Ref<GameObject>> keepClear;
    float keepClearRadius = 10;

    // Local coordinate of the centre line of street k (0 to blocks), along either axis.
    float streetLineX(int k) const;
    float streetLineZ(int k) const;

    void awake() override;

private:
    float pitch() const { return blockSize + streetWidth; }
    bool isOpen(int i, int j) const;
    bool clearOf(Vec3 world) const;
    void buildGround();
    void buildBlock(int i, int j, unsigned& rng);
    void buildParking(unsigned& rng);
};

}  // namespace mud
