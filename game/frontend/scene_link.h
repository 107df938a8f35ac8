#pragma once

#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/registry.h"

namespace mud::game {

// A menu button's way to a scene that no menu component leads to (the mode selection's
// "Workshop"): plays the button sound, then loads the scene it is given by name.
class SceneLink : public Component {
public:
    static void describe(Schema<SceneLink>& s);

    Ref<AudioSource> btnSound;

    void open(std::string scene);
};

}  // namespace mud::game
