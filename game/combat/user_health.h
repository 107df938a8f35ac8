#pragma once

#include "engine/core/registry.h"

namespace mud::game {

// The five health icons: changeHealth hides the one that matches the shared hit count.
class UserHealth : public Component {
public:
    static void describe(Schema<UserHealth>& s);

    Ref<GameObject> health1;  // the last to go
    Ref<GameObject> health2;
    Ref<GameObject> health3;
    Ref<GameObject> health4;
    Ref<GameObject> health5;  // the first to go

    void changeHealth();
};

}  // namespace mud::game
