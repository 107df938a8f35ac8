#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/routine.h"

namespace mud {

class GameObject;
class Transform;
class Collider;
struct TypeInfo;

// Base of every engine and game component. The engine calls the virtuals at the moments
// the engine contract names; a component overrides only what it needs.
class Component {
public:
    virtual ~Component();
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    const TypeInfo& typeInfo() const { return *type_; }
    const std::string& typeName() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // Enabled, and its object active in the hierarchy: the component receives callbacks.
    bool isActiveAndEnabled() const { return live_; }
    bool isDestroyed() const { return destroyPending_; }

    // Runs one of this component's described zero-argument methods once after `delaySeconds`
    // of game time. It works while the component is disabled or its object inactive; it is
    // dropped when the component is destroyed (so, when its scene unloads), even when it was
    // already due in the frame that destroyed it. Calling it again schedules another call.
    void invoke(std::string_view method, float delaySeconds);
    void cancelInvoke(std::string_view method = {});
    bool isInvoking(std::string_view method) const;
    // Starts a routine; it runs at once up to its first wait. Stops when this component is
    // destroyed or its object deactivated.
    void startRoutine(Routine routine);
    void stopAllRoutines();

    // "GamePlayManager.pausePanel is not set": logged when a needed reference is empty.
    void logUnset(std::string_view field) const;

    Lifetime& lifetime() { return lifetime_; }

    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    // The base versions mark the component so the frame loop stops calling them: a type that
    // does not override update, lateUpdate or onGUI costs nothing per frame.
    virtual void update() { skipUpdate_ = true; }
    virtual void lateUpdate() { skipLateUpdate_ = true; }
    virtual void onDisable() {}
    virtual void onDestroy() {}
    virtual void onTriggerEnter(Collider& /*other*/) {}
    virtual void onJointBreak(float /*force*/) {}
    virtual void onParticleCollision(GameObject& /*other*/) {}
    virtual void onApplicationQuit() {}
    virtual void onAnimatorIK(int /*layer*/) {}
    virtual void onGUI() { skipGUI_ = true; }
    // What the content check finds wrong in this component's fields beyond what loading
    // checks, one short phrase each ("materials: unknown material 'x'").
    virtual void checkContent(std::vector<std::string>& /*faults*/) const {}

private:
    friend class GameObject;
    friend class World;
    friend class SceneLoader;
    friend struct ComponentAccess;

    GameObject* owner_ = nullptr;
    const TypeInfo* type_ = nullptr;
    bool enabled_ = true;
    bool live_ = false;
    bool awoken_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool destroyPending_ = false;
    bool skipUpdate_ = false;
    bool skipLateUpdate_ = false;
    bool skipGUI_ = false;
    unsigned long sequence_ = 0;  // creation order: scene file order at load
    Lifetime lifetime_;
};

// Destroys an object (with its children) or a component at the end of the frame.
void destroy(GameObject* object);
void destroy(Component* component);
// Keeps a root object alive across scene loads.
void dontDestroyOnLoad(GameObject* object);

}  // namespace mud
