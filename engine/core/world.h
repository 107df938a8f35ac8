#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"

namespace mud {

// A hook into the frame loop for an engine module (physics, animation, rendering, the
// platform back end). Systems are called in the order they were added.
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual void beginFrame() {}             // poll the platform into Input
    virtual void fixedStep(float /*dt*/) {}  // one physics step of game time
    virtual void afterUpdate() {}            // after timed calls: animation and the IK pass
    virtual void render() {}                 // 3D, then UI
    virtual void afterGUI() {}               // present the frame
    virtual void sceneUnloading(Scene&) {}
    virtual void sceneLoaded(Scene&) {}
};

// The live scenes and everything a frame runs: lifecycle, update lists, timed calls and
// routines. One per process; tests reset it between cases.
class World {
public:
    static World& get();

    Scene& activeScene() { return *active_; }
    Scene& persistentScene() { return *persistent_; }

    // Creates an active root (or child) object in the active scene.
    GameObject* createObject(std::string name, GameObject* parent = nullptr);
    // By path from the roots of the active scene, then the surviving objects.
    GameObject* find(std::string_view path) const;
    GameObject* findWithTag(std::string_view tag) const;
    std::vector<GameObject*> findAllWithTag(std::string_view tag) const;
    // In the order of forEachActiveObject. Found from a list of each type's components kept
    // as they come and go, not by walking the scene: the renderer asks for cameras, canvases
    // and ad views every frame in scenes of thousands of objects.
    template <class T>
    T* findObjectOfType() const;
    template <class T>
    std::vector<T*> findObjectsOfType() const;
    // Calls f with every component of any object, active or not, in the order they were
    // added: a flat walk, several times cheaper than searching the scene tree.
    template <class F>
    void forEachComponent(F&& f) const;
    // Grows with every component added: a walk that saw this count has seen every component
    // still there, until it changes.
    unsigned long componentsAdded() const { return nextSequence_; }
    // Changes whenever a component is added or forgotten: a list taken from forEachComponent
    // holds no freed component while this stays the same.
    unsigned long componentSetVersion() const { return componentSetVersion_; }
    // Every root of the active scene then of the surviving objects.
    std::vector<GameObject*> roots() const;

    // One frame of the engine contract, with `realFrameTime` seconds of real time.
    void frame(float realFrameTime);
    void addSystem(EngineSystem* system);
    void removeSystem(EngineSystem* system);
    // Calls onApplicationQuit on every live component.
    void quit();

    // Tests: drop every object, timed call and routine; keep registered systems.
    void reset();

    // Engine side.
    void replaceActiveScene(std::unique_ptr<Scene> next);
    void activateLoadedScene(Scene& scene);
    void scheduleInvoke(Component& c, std::string method, float delay);
    void cancelInvoke(Component& c, std::string_view method);
    bool isInvoking(const Component& c, std::string_view method) const;
    void addRoutine(Component& c, Routine r);
    void stopRoutines(const Component& c);
    void stopRoutinesOf(const GameObject& o);
    void componentAttached(Component& c);
    // Drops components that never went live (a scene build that failed or was abandoned).
    void forgetComponents(const std::vector<Component*>& comps);
    void liveChanged(Component& c);
    void markDestroy(GameObject& o);
    void markDestroy(Component& c);
    void dontDestroyOnLoad(GameObject& o);
    const std::vector<Component*>& liveComponents();
    template <class F>
    void forEachObject(F&& f) const;
    // Every object active in the hierarchy, parents first. An inactive object's subtree is
    // skipped whole: the gameplay scene keeps nine levels and a world switched off.
    template <class F>
    void forEachActiveObject(F&& f) const;

private:
    World();
    struct TimedCall;
    struct RunningRoutine;
    void runStarts();
    void runUpdates();
    void runRoutines();
    void runTimedCalls();
    void runLateUpdates();
    void runGUI();
    void endOfFrame();
    void destroyNow(GameObject& o);
    void destroyNow(Component& c);
    void rebuildLive();
    static void patch(std::vector<Component*>& list, Component* c, bool member);
    template <class Call, class Skip>
    void dispatch(std::vector<Component*>& list, Call call, Skip skipped);
    void dropComponents(const std::vector<Component*>& sortedGone);

    using TypeTest = bool (*)(Component&);
    struct TypeList;
    struct TypeQuery;
    // The components (enabled or not, not destroyed) of types that pass `is` on objects the
    // active walk reaches, in its order. False when there are too many to order one by one:
    // the walk is cheaper then.
    bool activeOfType(const void* key, TypeTest is, std::vector<Component*>& out) const;
    const TypeQuery& queryFor(const void* key, TypeTest is) const;
    bool walkPosition(const GameObject& o, std::vector<unsigned>& out) const;
    bool reachedByWalk(const GameObject& o) const;

    std::unique_ptr<Scene> active_;
    std::unique_ptr<Scene> persistent_;
    std::vector<EngineSystem*> systems_;
    std::vector<Component*> all_;  // creation order
    // all_ split by type, each in creation order; a type's list stays once made.
    std::vector<std::unique_ptr<TypeList>> typeLists_;
    std::unordered_map<const TypeInfo*, TypeList*> typeListOf_;
    mutable std::vector<std::unique_ptr<TypeQuery>> typeQueries_;
    std::vector<Component*> live_;
    std::vector<Component*> updateList_, lateList_, guiList_;
    bool liveDirty_ = true;                // rebuild the lists from all_
    std::vector<Component*> liveChanges_;  // else patch these into them
    bool liveListStale_ = false;           // live_ alone waits for liveComponents()
    static constexpr size_t kMaxPatchedChanges = 64;
    std::vector<Component*> startQueue_;
    std::vector<std::unique_ptr<TimedCall>> timed_;
    std::vector<std::unique_ptr<RunningRoutine>> routines_;
    std::vector<Ref<GameObject>> destroyObjects_;
    std::vector<Ref<Component>> destroyComponents_;
    unsigned long nextSequence_ = 1;
    unsigned long componentSetVersion_ = 0;
    unsigned long nextCallOrder_ = 1;
    double fixedAccumulator_ = 0;
    friend class GameObject;
    friend class Component;
};

template <class F>
void forEachObjectIn(GameObject& o, F& f) {
    f(o);
    for (size_t i = 0; i < o.childCount(); ++i) forEachObjectIn(*o.child(i), f);
}

template <class F>
void World::forEachObject(F&& f) const {
    for (const Scene* s : {active_.get(), persistent_.get()}) {
        for (size_t i = 0; i < s->rootCount(); ++i) forEachObjectIn(*s->root(i), f);
    }
}

template <class F>
void forEachActiveObjectIn(GameObject& o, F& f) {
    if (!o.activeInHierarchy()) return;
    f(o);
    for (size_t i = 0; i < o.childCount(); ++i) forEachActiveObjectIn(*o.child(i), f);
}

template <class F>
void World::forEachActiveObject(F&& f) const {
    for (const Scene* s : {active_.get(), persistent_.get()}) {
        for (size_t i = 0; i < s->rootCount(); ++i) forEachActiveObjectIn(*s->root(i), f);
    }
}

template <class T>
T* World::findObjectOfType() const {
    std::vector<T*> all = findObjectsOfType<T>();
    return all.empty() ? nullptr : all.front();
}

template <class F>
void World::forEachComponent(F&& f) const {
    for (Component* c : all_) {
        if (!c->isDestroyed()) f(*c);
    }
}

template <class T>
std::vector<T*> World::findObjectsOfType() const {
    std::vector<T*> out;
    std::vector<Component*> found;
    const TypeTest is = [](Component& c) { return asComponent<T>(&c) != nullptr; };
    if (activeOfType(detail::castKey<T>(), is, found)) {
        out.reserve(found.size());
        for (Component* c : found) out.push_back(asComponent<T>(c));
        return out;
    }
    forEachActiveObject([&](GameObject& o) {
        for (T* t : o.getComponents<T>()) out.push_back(t);
    });
    return out;
}

}  // namespace mud
