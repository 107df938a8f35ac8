#pragma once

#include "engine/core/registry.h"

namespace mud::game {

// Logs its object being shown and hidden, so a panel carrying it reports its own activation.
class MyTest : public Component {
public:
    static void describe(Schema<MyTest>& s);

    void onEnable() override;
    void onDisable() override;
};

}  // namespace mud::game
