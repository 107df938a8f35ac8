/*
 * Applies the choice held in GameConstants::activeCharacter to one object. start() takes one of
 * two paths by isMaterial: switching whole objects on and off, or replacing one material of a
 * renderer. Each path turns the choice, which counts from 1, into a list index from 0, checks it
 * before use, and logs and returns if it does not fit. checkContent() stands apart from this and
 * hands each material name to the library's check, whatever isMaterial says.
 */
#include "game/frontend/load_player.h"

#include <string>

#include "engine/core/log.h"
#include "engine/render/material_library.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/skinned_mesh_renderer.h"
#include "game/state/game_constants.h"

namespace mud::game {

void LoadPlayer::describe(Schema<LoadPlayer>& s) {
    s.field("isMaterial", &LoadPlayer::isMaterial);
    s.field("objectsToRender", &LoadPlayer::objectsToRender);
    s.field("isSkinMesh", &LoadPlayer::isSkinMesh);
    s.field("MaterialLayerNumber", &LoadPlayer::MaterialLayerNumber);
    s.field("materialToRender", &LoadPlayer::materialToRender);
    s.method("loadObject", &LoadPlayer::loadObject);
    s.method("loadMaterial", &LoadPlayer::loadMaterial);
}

void LoadPlayer::checkContent(std::vector<std::string>& faults) const {
    for (const std::string& m : materialToRender) {
        MaterialLibrary::checkMaterialName("materialToRender", m, faults);
    }
}

void LoadPlayer::start() {
    Log::info("Start:character: " + std::to_string(GameConstants::activeCharacter));
    if (isMaterial) {
        loadMaterial();
    } else {
        loadObject();
    }
}

void LoadPlayer::loadObject() {
    // Hiding comes before the choice is checked, so a choice that fits no entry leaves all the
    // listed objects hidden. Choice 2 shows entry 1; choice 0 gives -1 and is caught below before
    // it can index the list.
    for (auto& o : objectsToRender) {
        if (o) o->setActive(false);
    }
    const int chosen = GameConstants::activeCharacter - 1;
    if (chosen < 0 || chosen >= static_cast<int>(objectsToRender.size()) ||
        !objectsToRender[chosen]) {
        logUnset("objectsToRender[" + std::to_string(chosen) + "]");
        return;
    }
    objectsToRender[chosen]->setActive(true);
}

void LoadPlayer::loadMaterial() {
    // The two renderer kinds are separate types, so a skinned body and a plain part on the
    // same object are told apart.
    Renderer* renderer = nullptr;
    if (isSkinMesh) {
        renderer = gameObject().getComponent<SkinnedMeshRenderer>();
    } else {
        renderer = gameObject().getComponent<MeshRenderer>();
    }
    if (!renderer) {
        Log::error(std::string("LoadPlayer: no ") +
                   (isSkinMesh ? "SkinnedMeshRenderer" : "MeshRenderer") + " on '" +
                   gameObject().path() + "'");
        return;
    }
    const int chosen = GameConstants::activeCharacter - 1;
    if (chosen < 0 || chosen >= static_cast<int>(materialToRender.size())) {
        logUnset("materialToRender[" + std::to_string(chosen) + "]");
        return;
    }
    // The change is made in a copy and the whole list is assigned back at the end, so a bad slot
    // number returns with the renderer's materials untouched. With two materials, only slots 0 and
    // 1 pass.
    mats = renderer->materials;
    if (MaterialLayerNumber < 0 || MaterialLayerNumber >= static_cast<int>(mats.size())) {
        Log::error("LoadPlayer.MaterialLayerNumber " + std::to_string(MaterialLayerNumber) +
                   " names no slot of the renderer's " + std::to_string(mats.size()));
        return;
    }
    mats[MaterialLayerNumber] = materialToRender[chosen];
    renderer->materials = mats;
}

}  // namespace mud::game
