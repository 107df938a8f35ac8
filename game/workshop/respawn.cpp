#include "game/workshop/respawn.h"

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/scene_loader.h"
#include "engine/core/time.h"

namespace mud::game {

void Respawn::describe(Schema<Respawn>& s) {
    s.field("prefab", &Respawn::prefab);
    s.field("delay", &Respawn::delay);
    s.field("renewAfter", &Respawn::renewAfter);
}

void Respawn::start() {
    spawn();
}

void Respawn::update() {
    if (failed_) return;
    const float dt = Time::deltaTime();
    if (GameObject* o = instance_.get(); o && !o->isDestroyed()) {
        age_ += dt;
        if (renewAfter > 0 && age_ >= renewAfter) {
            // The new one comes next frame, once the old one and its name are gone.
            destroy(o);
            instance_ = nullptr;
            wait_ = delay;
        }
        return;
    }
    wait_ += dt;
    if (wait_ >= delay) spawn();
}

void Respawn::spawn() {
    wait_ = 0;
    age_ = 0;
    std::string error;
    GameObject* o = SceneLoader::instantiate(prefab, &gameObject(), error);
    if (!o) {
        // A bad path stays bad: say so once and stop trying.
        Log::error(gameObject().path() + ": Respawn: " + error);
        failed_ = true;
        return;
    }
    instance_ = o;
    ++spawned_;
}

}  // namespace mud::game
