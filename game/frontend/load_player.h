#pragma once

#include <string>
#include <vector>

#include "engine/core/registry.h"

namespace mud::game {

// Makes its object look like the chosen vehicle, once, when it starts: either keeps only the
// chosen one of a list of objects, or puts the chosen one of a list of materials into one
// slot of the object's renderer.
class LoadPlayer : public Component {
public:
    static void describe(Schema<LoadPlayer>& s);

    bool isMaterial = false;
    std::vector<Ref<GameObject>> objectsToRender;  // entry 0 = vehicle 1
    bool isSkinMesh = false;
    int MaterialLayerNumber = 0;
    std::vector<std::string> materialToRender;  // material names, entry 0 = vehicle 1

    std::vector<std::string> mats;

    void start() override;
    void checkContent(std::vector<std::string>& faults) const override;

    void loadObject();
    void loadMaterial();
};

}  // namespace mud::game
