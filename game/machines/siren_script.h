#pragma once

#include <vector>

#include "engine/core/registry.h"
#include "game/machines/unset_log.h"

namespace mud::game {

// A four-lamp siren: lamps 0 and 1 flash, then 2 and 3, over a 0.4 s pattern.
class SirenScript : public Component {
public:
    static void describe(Schema<SirenScript>& s);

    std::vector<Ref<GameObject>> siren;  // the four lamps

    void first();
    void second();
    void third();
    void fourth();

    void start() override;

private:
    void show(int step);
    UnsetLog unset_;
};

}  // namespace mud::game
