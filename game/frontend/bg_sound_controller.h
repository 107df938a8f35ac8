#pragma once

#include "engine/core/registry.h"

namespace mud::game {

// Keeps one background-music object alive across every scene load. The object also carries
// the music's audio source (playing by itself on load, looping) and the tag "Music", by which
// level selection and gameplay find it to set its volume.
class BgSoundController : public Component {
public:
    static void describe(Schema<BgSoundController>& s);

    static BgSoundController* Instance() { return instance.get(); }

    void awake() override;

private:
    // Weak: reads empty once the surviving object is gone.
    static inline Ref<BgSoundController> instance;
};

}  // namespace mud::game
