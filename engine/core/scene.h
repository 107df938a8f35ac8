#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"

namespace mud {

// The objects of one loaded scene file (or the objects that survive every load).
class Scene {
public:
    explicit Scene(std::string name) : name_(std::move(name)) {}
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    size_t rootCount() const { return roots_.size(); }
    GameObject* root(size_t i) const { return roots_[i].get(); }
    GameObject* findRoot(std::string_view name) const;
    // Slash-joined names from a root ("Canvas/Play").
    GameObject* find(std::string_view path) const;

private:
    friend class GameObject;
    friend class World;
    friend class SceneLoader;
    std::string name_;
    std::vector<std::unique_ptr<GameObject>> roots_;
    bool loaded_ = false;  // false while the loader builds it: no lifecycle calls yet
};

}  // namespace mud
