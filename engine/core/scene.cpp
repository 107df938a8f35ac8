/*
 * Finds objects by slash-joined path: the first segment picks a root that is not destroyed, and
 * that root's own find resolves the rest.
 */
#include "engine/core/scene.h"

namespace mud {

Scene::~Scene() = default;

GameObject* Scene::findRoot(std::string_view name) const {
    for (auto& r : roots_) {
        if (r->name() == name && !r->isDestroyed()) return r.get();
    }
    return nullptr;
}

GameObject* Scene::find(std::string_view path) const {
    size_t slash = path.find('/');
    GameObject* root = findRoot(path.substr(0, slash));
    if (!root || slash == std::string_view::npos) return root;
    return root->find(path.substr(slash + 1));
}

}  // namespace mud
