// libFuzzer target: any bytes as a scene file. The loader must refuse bad input with an error,
// never crash, leak or touch the live scene.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/scene_loader.h"
#include "engine/core/world.h"
#include "game/register_game.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    mud::Log::setEcho(false);
    mud::registerEngineTypes();
    mud::game::registerGameTypes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto scene = mud::SceneLoader::buildSceneFromText("Fuzz", text, "Fuzz.json", error);
    if (scene) {
        mud::World::get().replaceActiveScene(std::move(scene));
        mud::World::get().frame(1 / 60.f);
        mud::World::get().reset();
    }
    if (mud::Log::count() > 10000) mud::Log::clear();
    return 0;
}
