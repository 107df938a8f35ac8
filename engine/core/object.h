#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/ref.h"
#include "engine/math/vec.h"

namespace mud {

class Component;
class GameObject;
class Scene;
struct TypeInfo;

enum class Space { Self, World };

// Position, rotation and scale of one object relative to its parent.
class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(owner) {}

    GameObject& gameObject() const { return owner_; }
    Transform* parent() const;

    Vec3 localPosition() const { return localPosition_; }
    Quat localRotation() const { return localRotation_; }
    Vec3 localScale() const { return localScale_; }
    Vec3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void setLocalPosition(Vec3 p);
    void setLocalRotation(Quat q);
    void setLocalScale(Vec3 s);
    void setLocalEulerAngles(Vec3 e) { setLocalRotation(Quat::euler(e)); }

    Vec3 position() const;
    Quat rotation() const;
    Vec3 eulerAngles() const { return rotation().eulerAngles(); }
    Vec3 lossyScale() const;
    void setPosition(Vec3 p);
    void setRotation(Quat q);
    // Both in one write: the subtree below is visited once, not twice.
    void setPositionAndRotation(Vec3 p, Quat q);
    void setEulerAngles(Vec3 e) { setRotation(Quat::euler(e)); }

    Vec3 forward() const { return rotation() * Vec3::forward(); }
    Vec3 right() const { return rotation() * Vec3::right(); }
    Vec3 up() const { return rotation() * Vec3::up(); }

    void translate(Vec3 delta, Space space = Space::Self);
    void rotate(Vec3 eulerDegrees, Space space = Space::Self);
    void rotateAround(Vec3 point, Vec3 axis, float degrees);
    void lookAt(Vec3 target, Vec3 up = Vec3::up());
    Vec3 transformPoint(Vec3 local) const;
    Vec3 inverseTransformPoint(Vec3 world) const;
    Vec3 transformDirection(Vec3 local) const { return rotation() * local; }
    Mat4 localToWorld() const;

    // Bumped on every write to this transform or an ancestor's; lets physics see code moves.
    unsigned version() const { return version_; }

private:
    friend class SceneLoader;
    friend class GameObject;
    GameObject& owner_;
    Vec3 localPosition_;
    Quat localRotation_;
    Vec3 localScale_ = Vec3::one();
    unsigned version_ = 0;
    // World values, worked out again only after a write to this transform or an ancestor's
    // (each bumps the version): deep props and walkers read them many times a frame.
    mutable Vec3 position_;
    mutable Quat rotation_;
    mutable Vec3 lossyScale_;
    mutable unsigned positionAt_ = ~0u, rotationAt_ = ~0u, lossyScaleAt_ = ~0u;
    // The renderer asks every drawn object for its matrix each frame; most never move.
    mutable Mat4 localToWorld_;
    mutable unsigned localToWorldAt_ = ~0u;
};

// A node of the scene graph. Owned by its parent, or by its scene when it is a root.
class GameObject {
public:
    explicit GameObject(std::string name = "GameObject");
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    bool compareTag(std::string_view tag) const { return tag_ == tag; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    GameObject* parent() const { return parent_; }
    // Moves this object under a new parent (nullptr: a root of its scene).
    void setParent(GameObject* parent, bool keepWorldPosition = true);
    size_t childCount() const { return children_.size(); }
    GameObject* child(size_t i) const { return children_[i].get(); }
    // A direct child by name, or a path of names joined by '/'.
    GameObject* find(std::string_view path) const;
    // Slash-joined names from the scene root.
    std::string path() const;
    Scene* scene() const { return scene_; }
    bool isDestroyed() const { return destroyPending_; }

    Component* addComponent(const TypeInfo& type);
    template <class T>
    T& addComponent();
    template <class T>
    T* getComponent() const;
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* getComponentInParent() const;
    template <class T>
    std::vector<T*> getComponents() const;
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
    Component* getComponent(const TypeInfo& type) const;
    size_t componentCount() const { return components_.size(); }
    Component* component(size_t i) const { return components_[i].get(); }

    Lifetime& lifetime() { return lifetime_; }

    // For the one engine system that keeps a copy of poses (physics): a followed object is
    // reported once after a write to its transform or an ancestor's, until the written list
    // is taken. Calls nest: an object stays followed until every follow is undone.
    void follow();
    void unfollow();
    // The followed objects written since the last call, each once, in the order written.
    static std::vector<GameObject*> takeFollowedWrites();
    // The same for the renderer's index of still objects, on a list of its own: once watched
    // (for good), an object is reported once after a write to its transform or an ancestor's,
    // or after reportChange (a change to what it draws that moves no transform).
    void watchForRenderer() { rendererWatched_ = true; }
    void reportChange();
    static std::vector<GameObject*> takeRendererWrites();

private:
    friend class Scene;
    friend class World;
    friend class Transform;
    friend class SceneLoader;
    void attachComponent(std::unique_ptr<Component> c);
    void refreshActive(bool parentActive);
    void bumpVersions();

    std::string name_;
    std::string tag_ = "Untagged";
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool destroyPending_ = false;
    bool writeReported_ = false;
    bool rendererWatched_ = false;
    bool rendererReported_ = false;
    unsigned short followers_ = 0;
    Transform transform_;
    GameObject* parent_ = nullptr;
    Scene* scene_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    Lifetime lifetime_;
};

}  // namespace mud

#include "engine/core/component.h"

namespace mud {

namespace detail {
// One address per type T, to remember casts by.
template <class T>
const void* castKey() {
    static const char key = 0;
    return &key;
}
// 1 or 0 when c's type is known to be a T or not; -1 when not known yet.
int knownCast(const Component& c, const void* key);
void rememberCast(const Component& c, const void* key, bool is);
}  // namespace detail

// c as a T, or null. The answer is remembered per component type: g++'s dynamic_cast
// compares type names with strcmp, and every getComponent<T> over a scene paid for it.
template <class T>
T* asComponent(Component* c) {
    if constexpr (std::is_base_of_v<Component, T>) {
        const void* key = detail::castKey<T>();
        const int known = detail::knownCast(*c, key);
        if (known >= 0) return known ? static_cast<T*>(c) : nullptr;
        T* t = dynamic_cast<T*>(c);
        detail::rememberCast(*c, key, t != nullptr);
        return t;
    } else {
        return dynamic_cast<T*>(c);
    }
}

template <class T>
T& GameObject::addComponent() {
    auto c = std::make_unique<T>();
    T& ref = *c;
    attachComponent(std::move(c));
    return ref;
}

template <class T>
T* GameObject::getComponent() const {
    for (auto& c : components_) {
        if (auto* t = asComponent<T>(c.get()); t && !c->isDestroyed()) return t;
    }
    return nullptr;
}

template <class T>
T* GameObject::getComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (auto* t = getComponent<T>()) return t;
    for (auto& ch : children_) {
        if (auto* t = ch->getComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
}

template <class T>
T* GameObject::getComponentInParent() const {
    for (const GameObject* o = this; o; o = o->parent_) {
        if (auto* t = o->getComponent<T>()) return t;
    }
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::getComponents() const {
    std::vector<T*> out;
    for (auto& c : components_) {
        if (auto* t = asComponent<T>(c.get()); t && !c->isDestroyed()) out.push_back(t);
    }
    return out;
}

template <class T>
std::vector<T*> GameObject::getComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    if (!includeInactive && !activeInHierarchy_) return out;
    auto mine = getComponents<T>();
    out.insert(out.end(), mine.begin(), mine.end());
    for (auto& ch : children_) {
        auto theirs = ch->getComponentsInChildren<T>(includeInactive);
        out.insert(out.end(), theirs.begin(), theirs.end());
    }
    return out;
}

}  // namespace mud
