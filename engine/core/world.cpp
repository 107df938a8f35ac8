/*
 * Takes components from waking through start, update, late update and GUI callbacks to destruction
 * at the end of the frame. componentAttached and liveChanged feed the flat lists: all_ and the
 * per-type lists hold components in creation order, live or not, while updateList_, lateList_ and
 * guiList_ hold live ones and are brought up to date as a pass begins. These lists keep raw
 * pointers, so dropComponents has to run before the components are freed. Lookups by type read the
 * per-type lists and then sort what they find into the order a walk of the scene tree would give.
 * Timed calls and routines hold their owner by Ref and check it before they run.
 */
#include "engine/core/world.h"

#include <algorithm>

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"

namespace mud {

// A call waiting in timed_ for its moment in game time. The method is kept by name and looked up
// again when the call is made; order settles ties between calls due at the same time.
struct World::TimedCall {
    Ref<Component> owner;
    std::string method;
    double due;
    unsigned long order;
};

// Queries keep pointers to these lists, so one stays in place even after its last component has
// gone.
struct World::TypeList {
    const TypeInfo* type;
    std::vector<Component*> members;  // creation order
};

// Which types' lists hold the components a lookup by one C++ type wants. A type is judged by
// one of its components, as asComponent judges it, once it has one.
struct World::TypeQuery {
    // Compared by address, to tell one C++ type's query from another's.
    const void* key;
    TypeTest is;
    std::vector<const TypeList*> matching;
    std::vector<const TypeList*> undecided;   // no component to judge the type by yet
    std::vector<const TypeList*> eachMember;  // the stand-in many unregistered types share
    // How far into typeLists_ this query has looked. Lists are only ever appended there, so a
    // later lookup sorts just the new ones.
    size_t listsSeen = 0;
};

struct World::RunningRoutine {
    Ref<Component> owner;
    // Compared by address in stopRoutinesOf, not followed.
    const GameObject* object;
    Routine routine;
    // The frame of the last resume, so that a wait for the next frame cannot end within the same
    // one.
    long startFrame;
};

// ---- World ----

void destroy(GameObject* object) {
    if (object) World::get().markDestroy(*object);
}
void destroy(Component* component) {
    if (component) World::get().markDestroy(*component);
}
void dontDestroyOnLoad(GameObject* object) {
    if (object) World::get().dontDestroyOnLoad(*object);
}

// Both scenes exist and count as loaded from the start, so active_ is not null before the first
// real scene comes in.
World::World()
    : active_(std::make_unique<Scene>("")),
      persistent_(std::make_unique<Scene>("DontDestroyOnLoad")) {
    active_->loaded_ = true;
    persistent_->loaded_ = true;
}

World& World::get() {
    static World world;
    return world;
}

// A child joins its parent's scene, which need not be the active one. The object is linked to its
// scene and parent before refreshActive hands it the parent's state, or true for a root. The
// caller gets a plain pointer: the parent or the scene owns the object.
GameObject* World::createObject(std::string name, GameObject* parent) {
    auto o = std::make_unique<GameObject>(std::move(name));
    GameObject* raw = o.get();
    Scene& scene = parent && parent->scene() ? *parent->scene() : *active_;
    raw->scene_ = &scene;
    raw->parent_ = parent;
    if (parent) {
        parent->children_.push_back(std::move(o));
    } else {
        scene.roots_.push_back(std::move(o));
    }
    raw->refreshActive(parent ? parent->activeInHierarchy() : true);
    return raw;
}

std::vector<GameObject*> World::roots() const {
    std::vector<GameObject*> out;
    for (const Scene* s : {active_.get(), persistent_.get()}) {
        for (size_t i = 0; i < s->rootCount(); ++i) {
            if (!s->root(i)->isDestroyed()) out.push_back(s->root(i));
        }
    }
    return out;
}

GameObject* World::find(std::string_view path) const {
    if (GameObject* o = active_->find(path)) return o;
    return persistent_->find(path);
}

// The walk has no early exit: it goes on after the first match, and the test of found keeps that
// first one from being replaced.
GameObject* World::findWithTag(std::string_view tag) const {
    GameObject* found = nullptr;
    forEachActiveObject([&](GameObject& o) {
        if (!found && o.compareTag(tag)) found = &o;
    });
    return found;
}

std::vector<GameObject*> World::findAllWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    forEachActiveObject([&](GameObject& o) {
        if (o.compareTag(tag)) out.push_back(&o);
    });
    return out;
}

// Adding a system twice changes nothing, so its hooks run once per pass. The pointer is not owned:
// a system has to be removed before it is deleted.
void World::addSystem(EngineSystem* system) {
    if (std::find(systems_.begin(), systems_.end(), system) == systems_.end()) {
        systems_.push_back(system);
    }
}

void World::removeSystem(EngineSystem* system) {
    systems_.erase(std::remove(systems_.begin(), systems_.end(), system), systems_.end());
}

// liveChanged comes last because it may call awake at once. By then the component has its sequence
// number and stands in the lists, so a lookup made from awake can already find it.
void World::componentAttached(Component& c) {
    c.sequence_ = nextSequence_++;
    ++componentSetVersion_;
    all_.push_back(&c);
    TypeList*& list = typeListOf_[c.type_];
    if (!list) {
        typeLists_.push_back(std::make_unique<TypeList>(TypeList{c.type_, {}}));
        list = typeLists_.back().get();
    }
    list->members.push_back(&c);
    liveChanged(c);
}

// Sorts a copy by address, as the binary search in dropComponents requires; the caller's order is
// left alone.
void World::forgetComponents(const std::vector<Component*>& comps) {
    std::vector<Component*> sorted = comps;
    std::sort(sorted.begin(), sorted.end());
    dropComponents(sorted);
}

// Every list of components forgets these (sorted by address), before they are freed.
void World::dropComponents(const std::vector<Component*>& sortedGone) {
    // Set ahead of the early return, so even an empty batch makes the next rebuildLive a full one.
    liveDirty_ = true;
    if (sortedGone.empty()) return;
    ++componentSetVersion_;
    auto gone = [&](Component* c) {
        return std::binary_search(sortedGone.begin(), sortedGone.end(), c);
    };
    std::erase_if(all_, gone);
    std::erase_if(startQueue_, gone);
    for (auto& list : typeLists_) std::erase_if(list->members, gone);
}

// Finds or makes the query for one C++ type, then catches up with the types that have appeared
// since it was last asked. If it had seen 3 lists and there are now 5, only lists 3 and 4 are
// sorted in.
const World::TypeQuery& World::queryFor(const void* key, TypeTest is) const {
    TypeQuery* q = nullptr;
    for (auto& candidate : typeQueries_) {
        if (candidate->key == key) q = candidate.get();
    }
    if (!q) {
        typeQueries_.push_back(std::make_unique<TypeQuery>());
        q = typeQueries_.back().get();
        q->key = key;
        q->is = is;
    }
    for (; q->listsSeen < typeLists_.size(); ++q->listsSeen) {
        // A type that does not remember casts cannot be judged by one component, so its members
        // are tested one by one at each lookup.
        const TypeList* list = typeLists_[q->listsSeen].get();
        (list->type->remembersCasts ? q->undecided : q->eachMember).push_back(list);
    }
    // Once a list has a member, that member decides for the whole type: the list moves to matching
    // or is dropped from this query for good. A list that is still empty stays undecided.
    std::erase_if(q->undecided, [q](const TypeList* list) {
        if (list->members.empty()) return false;
        if (q->is(*list->members.front())) q->matching.push_back(list);
        return true;
    });
    return *q;
}

// The walk reaches an object when it and every ancestor are active and its root belongs to
// the active scene or the surviving objects.
bool World::reachedByWalk(const GameObject& o) const {
    const GameObject* node = &o;
    for (; node->parent_; node = node->parent_) {
        if (!node->activeInHierarchy_) return false;
    }
    return node->activeInHierarchy_ &&
           (node->scene_ == active_.get() || node->scene_ == persistent_.get());
}

// Where the walk meets an object: its scene, then its place among its siblings at each level
// from the root down. Comparing two of these orders objects as the walk does.
bool World::walkPosition(const GameObject& o, std::vector<unsigned>& out) const {
    // The second child of the active scene's first root is gathered from the bottom up as 1, 0, 0
    // and reversed to {0, 0, 1}. Its root is {0, 0}, a prefix of that, so a parent sorts ahead of
    // its children.
    out.clear();
    for (const GameObject* node = &o;; node = node->parent_) {
        if (!node->activeInHierarchy_ || !node->scene_) return false;
        const auto& siblings = node->parent_ ? node->parent_->children_ : node->scene_->roots_;
        const auto at = std::find_if(siblings.begin(), siblings.end(),
                                     [node](const auto& s) { return s.get() == node; });
        if (at == siblings.end()) return false;
        out.push_back(static_cast<unsigned>(at - siblings.begin()));
        if (node->parent_) continue;
        if (node->scene_ == active_.get()) {
            out.push_back(0);
        } else if (node->scene_ == persistent_.get()) {
            // The active scene is 0 and the surviving objects 1, so the latter sort after
            // everything in the active scene.
            out.push_back(1);
        } else {
            return false;
        }
        break;
    }
    std::reverse(out.begin(), out.end());
    return true;
}

// Collects candidates from the type lists, then orders them by their place in the tree. On false,
// out holds an unordered set that the caller should not use: findObjectsOfType walks the scene
// instead.
bool World::activeOfType(const void* key, TypeTest is, std::vector<Component*>& out) const {
    // Beyond this many, finding each one's place costs more than walking the scene.
    constexpr size_t kMaxOrdered = 32;
    const TypeQuery& q = queryFor(key, is);
    out.clear();
    auto consider = [&](Component* c) {
        if (!c->isDestroyed() && reachedByWalk(*c->owner_)) out.push_back(c);
    };
    for (const TypeList* list : q.matching) {
        for (Component* c : list->members) consider(c);
    }
    for (const TypeList* list : q.eachMember) {
        for (Component* c : list->members) {
            if (q.is(*c)) consider(c);
        }
    }
    if (out.size() > kMaxOrdered) return false;
    // With none or one there is nothing to order, so the search for positions is skipped.
    if (out.size() < 2) return true;
    struct Placed {
        std::vector<unsigned> position;
        Component* component;
    };
    std::vector<Placed> placed;
    placed.reserve(out.size());
    for (Component* c : out) {
        Placed p{{}, c};
        if (walkPosition(*c->owner_, p.position)) placed.push_back(std::move(p));
    }
    // Components of one object keep their order on it, which is creation order.
    std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        if (a.position != b.position) return a.position < b.position;
        return a.component->sequence_ < b.component->sequence_;
    });
    out.clear();
    for (const Placed& p : placed) out.push_back(p.component);
    return true;
}

// Brings a component's callbacks in line with its enabled flag and its object's activity.
void World::liveChanged(Component& c) {
    bool objectActive = c.owner_->activeInHierarchy();
    if (objectActive && !c.awoken_) {
        // Set before the call, so that a change of state made inside awake comes back here without
        // waking the component again.
        c.awoken_ = true;
        c.awake();
        objectActive = c.owner_->activeInHierarchy();  // awake may deactivate its object
    }
    // Read after awake, which may have changed these flags. A disabled component on an active
    // object is therefore woken but gets neither onEnable nor a place in the start queue.
    bool shouldLive = objectActive && c.enabled_ && !c.destroyPending_;
    if (shouldLive == c.live_) return;
    // Stored before the callbacks run: if onEnable or onDisable leads back here, the comparison
    // above is made against the new state.
    c.live_ = shouldLive;
    liveChanges_.push_back(&c);
    if (shouldLive) {
        // start runs once in a component's life, and startQueued_ keeps it from being queued twice
        // when it is switched off and on before runStarts gets to it.
        if (!c.started_ && !c.startQueued_) {
            c.startQueued_ = true;
            startQueue_.push_back(&c);
        }
        c.onEnable();
    } else {
        c.onDisable();
    }
}

// Up to 64 queued changes are patched in one at a time; the 65th tips it over to a full rebuild. A
// component queued more than once does no harm, since patch compares its present state with the
// list.
void World::rebuildLive() {
    // Blinkers and lamps switch a few objects on and off every tenth of a second in a scene
    // of thousands of components: a few changes are patched in, many rebuild the lists.
    if (!liveDirty_ && liveChanges_.size() > kMaxPatchedChanges) liveDirty_ = true;
    if (!liveDirty_) {
        if (!liveChanges_.empty()) liveListStale_ = true;
        for (Component* c : liveChanges_) {
            patch(updateList_, c, c->live_ && !c->skipUpdate_);
            patch(lateList_, c, c->live_ && !c->skipLateUpdate_);
            patch(guiList_, c, c->live_ && !c->skipGUI_);
        }
        liveChanges_.clear();
        return;
    }
    // A full rebuild also follows every removal from all_, so the changes queued above may
    // name freed components: they are dropped unread.
    liveChanges_.clear();
    live_.clear();
    updateList_.clear();
    lateList_.clear();
    guiList_.clear();
    for (Component* c : all_) {
        if (!c->live_) continue;
        live_.push_back(c);
        if (!c->skipUpdate_) updateList_.push_back(c);
        if (!c->skipLateUpdate_) lateList_.push_back(c);
        if (!c->skipGUI_) guiList_.push_back(c);
    }
    liveDirty_ = false;
    liveListStale_ = false;
}

// The lists keep all_'s order, which is creation order: sorted by sequence.
void World::patch(std::vector<Component*>& list, Component* c, bool member) {
    const auto at =
        std::lower_bound(list.begin(), list.end(), c->sequence_,
                         [](const Component* x, unsigned long seq) { return x->sequence_ < seq; });
    const bool present = at != list.end() && *at == c;
    if (member && !present) list.insert(at, c);
    if (!member && present) list.erase(at);
}

// Calls one per-frame callback on a list fixed at the start of the pass. A component that
// turns out not to override it leaves the list at the next rebuild.
template <class Call, class Skip>
void World::dispatch(std::vector<Component*>& list, Call call, Skip skipped) {
    rebuildLive();
    // Components that go live during the pass wait in liveChanges_, so their first call comes in a
    // later pass.
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        // An earlier callback in this pass may have switched this one off. One whose start has not
        // run yet is passed over too.
        if (!c->live_ || !c->started_) continue;
        call(c);
        if (skipped(c)) liveChanges_.push_back(c);
    }
}

// Every live component is the renderer's list, not the frame's: a headless run never asks for
// it, so it is rebuilt when asked rather than patched at every change.
const std::vector<Component*>& World::liveComponents() {
    rebuildLive();
    if (liveListStale_) {
        live_.clear();
        for (Component* c : all_) {
            if (c->live_) live_.push_back(c);
        }
        liveListStale_ = false;
    }
    return live_;
}

// Repeats until the queue is empty, since a start can bring more components to life. Swapping the
// batch out first lets those join a fresh queue while this one is being walked.
void World::runStarts() {
    while (!startQueue_.empty()) {
        std::vector<Component*> batch;
        batch.swap(startQueue_);
        std::stable_sort(batch.begin(), batch.end(), [](Component* a, Component* b) {
            // Lower execution order starts first; within one order, the component created earlier
            // does.
            if (a->type_->executionOrder != b->type_->executionOrder) {
                return a->type_->executionOrder < b->type_->executionOrder;
            }
            return a->sequence_ < b->sequence_;
        });
        for (Component* c : batch) {
            // Cleared even when start is not called below, so that liveChanged can queue the
            // component again when it is next enabled.
            c->startQueued_ = false;
            if (c->started_ || c->destroyPending_) continue;
            if (!c->live_) continue;  // starts when it is next enabled
            c->started_ = true;
            c->start();
        }
    }
}

void World::runUpdates() {
    dispatch(
        updateList_, [](Component* c) { c->update(); },
        [](Component* c) { return c->skipUpdate_; });
}

void World::runLateUpdates() {
    dispatch(
        lateList_, [](Component* c) { c->lateUpdate(); },
        [](Component* c) { return c->skipLateUpdate_; });
}

void World::runGUI() {
    dispatch(
        guiList_, [](Component* c) { c->onGUI(); }, [](Component* c) { return c->skipGUI_; });
}

// ---- timed calls ----

void World::scheduleInvoke(Component& c, std::string method, float delay) {
    // An unknown name is reported here, where the mistake is made, and nothing is queued.
    if (!c.typeInfo().findMethod(method)) {
        Log::error(c.typeName() + " has no method '" + method + "' to invoke");
        return;
    }
    timed_.push_back(std::make_unique<TimedCall>(
        TimedCall{Ref<Component>(&c), std::move(method), Time::time() + delay, nextCallOrder_++}));
}

// An empty method name matches all of the component's calls, here and in isInvoking.
void World::cancelInvoke(Component& c, std::string_view method) {
    std::erase_if(timed_, [&](const auto& t) {
        return t->owner.get() == &c && (method.empty() || t->method == method);
    });
}

bool World::isInvoking(const Component& c, std::string_view method) const {
    return std::any_of(timed_.begin(), timed_.end(), [&](const auto& t) {
        return t->owner.get() == &c && (method.empty() || t->method == method);
    });
}

// The due calls are moved out before any of them runs, so methods can schedule and cancel freely
// without disturbing the walk. A call scheduled from one of them with no delay therefore waits for
// the next frame.
void World::runTimedCalls() {
    const double now = Time::time();
    std::vector<std::unique_ptr<TimedCall>> due;
    for (auto& t : timed_) {
        if (!t->owner) continue;
        // The small margin lets a call through when rounding leaves its time a hair beyond now.
        // The move leaves a null slot, which the erase below clears away.
        if (t->due <= now + 1e-9) due.push_back(std::move(t));
    }
    std::erase_if(timed_, [](const auto& t) { return !t || !t->owner; });
    // Calls run in the order they fell due, not the order they were scheduled: one due at 1.5 s
    // goes before one due at 2.0 s even if it was added later.
    std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) {
        return a->due != b->due ? a->due < b->due : a->order < b->order;
    });
    for (auto& t : due) {
        // An earlier call may have replaced the scene and destroyed this one's component.
        Component* c = t->owner.get();
        if (!c || c->destroyPending_) continue;
        if (const MethodInfo* m = c->typeInfo().findMethod(t->method)) m->call(*c, Arg{});
    }
}

// ---- routines ----

void World::addRoutine(Component& c, Routine r) {
    // A routine on a dying component or an inactive object is dropped without running its first
    // step.
    if (c.destroyPending_ || !c.owner_->activeInHierarchy()) return;
    // The first stretch, up to the first wait, runs here inside the caller. A routine that
    // finishes in it is not stored.
    r.resume();
    if (r.done()) return;
    routines_.push_back(std::make_unique<RunningRoutine>(
        RunningRoutine{Ref<Component>(&c), c.owner_, std::move(r), Time::frameCount()}));
}

// Empties slots instead of erasing them: this can be called while runRoutines walks the vector by
// index. The null slots go at the end of that walk.
void World::stopRoutines(const Component& c) {
    for (auto& r : routines_) {
        if (r && r->owner.get() == &c) r.reset();
    }
}

void World::stopRoutinesOf(const GameObject& o) {
    for (auto& r : routines_) {
        if (r && r->object == &o) r.reset();
    }
}

void World::runRoutines() {
    // Fixed before the walk: a routine added by another one has already run its first stretch and
    // is next looked at in the following frame.
    const size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        auto& r = routines_[i];
        if (!r) continue;
        if (!r->owner || r->owner->destroyPending_) {
            r.reset();
            continue;
        }
        const RoutineWait& w = r->routine.wait();
        bool ready = false;
        switch (w.kind) {
            case RoutineWait::Kind::None:
            case RoutineWait::Kind::NextFrame:
                // Resumed in frame 10, it is ready in frame 11.
                ready = Time::frameCount() > r->startFrame;
                break;
            case RoutineWait::Kind::Seconds:
                ready = Time::time() + 1e-9 >= w.until;
                break;
            case RoutineWait::Kind::Async:
                // A wait on no operation counts as finished.
                ready = !w.operation || w.operation->isDone();
                break;
        }
        if (!ready) continue;
        r->startFrame = Time::frameCount();
        r->routine.resume();
        // The routine may have stopped routines (itself included) while it ran.
        if (routines_[i] && routines_[i]->routine.done()) routines_[i].reset();
    }
    std::erase_if(routines_, [](const auto& r) { return !r; });
}

// ---- destruction ----

void World::markDestroy(GameObject& o) {
    if (o.destroyPending_) return;
    destroyObjects_.emplace_back(&o);
}

void World::markDestroy(Component& c) {
    if (c.destroyPending_) return;
    destroyComponents_.emplace_back(&c);
}

void World::destroyNow(Component& c) {
    if (c.destroyPending_) return;
    bool wasLive = c.live_;
    // Set ahead of the callbacks, so that a change of state made inside them cannot bring the
    // component back to life through liveChanged.
    c.destroyPending_ = true;
    if (wasLive) {
        c.live_ = false;
        liveDirty_ = true;
        c.onDisable();
    }
    // A component that was never woken gets no onDestroy, so the two calls come in pairs.
    if (c.awoken_) c.onDestroy();
    c.lifetime_.end();
}

void World::destroyNow(GameObject& o) {
    // Children first: a parent's onDestroy may still look at them otherwise.
    for (size_t i = 0; i < o.childCount(); ++i) destroyNow(*o.child(i));
    for (size_t i = 0; i < o.componentCount(); ++i) destroyNow(*o.component(i));
    // Set directly, with no refreshActive: the components below have had their onDisable by now.
    o.destroyPending_ = true;
    o.activeInHierarchy_ = false;
    o.lifetime_.end();
}

namespace {
// Gathers the components of the whole subtree, the object's own first, while the tree is still
// intact.
void collectComponents(GameObject& o, std::vector<Component*>& out) {
    for (size_t i = 0; i < o.componentCount(); ++i) out.push_back(o.component(i));
    for (size_t i = 0; i < o.childCount(); ++i) collectComponents(*o.child(i), out);
}
}  // namespace

void World::endOfFrame() {
    // onDisable and onDestroy can mark more objects, which land in the emptied queues and are
    // handled in another round of the same frame.
    while (!destroyObjects_.empty() || !destroyComponents_.empty()) {
        auto objects = std::move(destroyObjects_);
        auto comps = std::move(destroyComponents_);
        destroyObjects_.clear();
        destroyComponents_.clear();
        std::vector<Component*> dying;
        std::vector<GameObject*> dyingObjects;
        for (auto& c : comps) {
            if (Component* raw = c.get()) {
                dying.push_back(raw);
                destroyNow(*raw);
            }
        }
        for (auto& ref : objects) {
            if (GameObject* o = ref.get()) {
                collectComponents(*o, dying);
                destroyNow(*o);
                dyingObjects.push_back(o);
            }
        }
        std::sort(dying.begin(), dying.end());
        // The lists must forget these components before the erasing below frees them.
        dropComponents(dying);
        liveDirty_ = true;
        for (Component* c : dying) {
            GameObject* owner = c->owner_;
            if (std::find(dyingObjects.begin(), dyingObjects.end(), owner) != dyingObjects.end())
                continue;
            std::erase_if(owner->components_, [c](const auto& p) { return p.get() == c; });
        }
        // Only the top-most dying objects are removed; their subtrees go with them.
        std::erase_if(dyingObjects,
                      [](GameObject* o) { return o->parent_ && o->parent_->destroyPending_; });
        for (GameObject* o : dyingObjects) {
            // Erasing the owning pointer frees the object along with its subtree.
            auto& siblings = o->parent_ ? o->parent_->children_ : o->scene_->roots_;
            std::erase_if(siblings, [o](const auto& p) { return p.get() == o; });
        }
    }
    // Comes after the frame's own destruction, when both queues are empty.
    SceneManager::endOfFrame();
}

// Moves the whole tree the object belongs to, since only roots are owned by a scene: naming a
// grandchild makes its root survive too. A second call finds the root already moved and does
// nothing.
void World::dontDestroyOnLoad(GameObject& o) {
    GameObject* root = &o;
    while (root->parent_) root = root->parent_;
    if (root->scene_ == persistent_.get()) return;
    auto& roots = root->scene_->roots_;
    auto it = std::find_if(roots.begin(), roots.end(), [&](auto& p) { return p.get() == root; });
    if (it == roots.end()) return;
    std::unique_ptr<GameObject> moved = std::move(*it);
    roots.erase(it);
    // Each object stores its scene, so the new one is written through the whole subtree. The
    // lambda takes itself as a parameter in order to recurse.
    auto assign = [this](GameObject& g, auto& self) -> void {
        g.scene_ = persistent_.get();
        for (auto& ch : g.children_) self(*ch, self);
    };
    assign(*moved, assign);
    persistent_->roots_.push_back(std::move(moved));
}

// ---- scenes ----

void World::replaceActiveScene(std::unique_ptr<Scene> next) {
    // Systems hear of the unloading while the old scene is still whole, and of the loading at the
    // end, after the new scene's objects have been woken.
    for (EngineSystem* s : systems_) s->sceneUnloading(*active_);
    for (size_t i = 0; i < active_->rootCount(); ++i) markDestroy(*active_->root(i));
    // Run the destruction now, without triggering another scene change.
    {
        auto objects = std::move(destroyObjects_);
        destroyObjects_.clear();
        std::vector<Component*> dying;
        for (auto& ref : objects) {
            if (GameObject* o = ref.get()) {
                collectComponents(*o, dying);
                destroyNow(*o);
            }
        }
        std::sort(dying.begin(), dying.end());
        dropComponents(dying);
        // Drops requests whose component has just died with its object; the others stay queued for
        // endOfFrame.
        std::erase_if(destroyComponents_, [](const auto& r) { return !r; });
        liveDirty_ = true;
    }
    std::erase_if(timed_, [](const auto& t) { return !t->owner; });
    std::erase_if(routines_, [](const auto& r) { return !r || !r->owner; });
    // Frees the old scene's objects. By now the component lists have forgotten them, and the calls
    // and routines they owned are gone.
    active_ = std::move(next);
    activateLoadedScene(*active_);
    for (EngineSystem* s : systems_) s->sceneLoaded(*active_);
}

void World::activateLoadedScene(Scene& scene) {
    scene.loaded_ = true;
    // A root can leave the scene while it wakes (dontDestroyOnLoad), so walk a copy: indexing
    // the live list would skip the root after it.
    std::vector<GameObject*> roots;
    for (size_t i = 0; i < scene.rootCount(); ++i) roots.push_back(scene.root(i));
    for (GameObject* root : roots) root->refreshActive(true);
}

// ---- the frame ----

void World::frame(float realFrameTime) {
    Time::beginFrame(realFrameTime);
    Input::beginFrame();
    for (EngineSystem* s : systems_) s->beginFrame();

    // Runs ahead of the fixed steps, so components made since the last frame have started before
    // physics reaches them.
    runStarts();
    // Game time is spent in whole steps and the rest carried over: 0.04 s gives two steps of 1/60
    // s and leaves about 0.0067 s for the next frame.
    fixedAccumulator_ += Time::deltaTime();
    const double step = Time::fixedDeltaTime();
    // Without the margin, rounding can cost a step. A full 1/3 s should give 20, but after 19 the
    // remainder falls some 7e-9 short of a float's 1/60. Taking that step leaves a tiny negative
    // rest, which is set to 0 after the loop.
    while (fixedAccumulator_ + 1e-7 >= step) {
        fixedAccumulator_ -= step;
        for (EngineSystem* s : systems_) s->fixedStep(static_cast<float>(step));
        // A step may have created components; they start before the next one.
        runStarts();
    }
    if (fixedAccumulator_ < 0) fixedAccumulator_ = 0;

    runStarts();
    runUpdates();
    runRoutines();
    runTimedCalls();
    for (EngineSystem* s : systems_) s->afterUpdate();
    // A component created during the updates wakes at once, starts here and gets lateUpdate in
    // this same frame; its first update comes in the next.
    runStarts();
    runLateUpdates();
    for (EngineSystem* s : systems_) s->render();
    runGUI();
    for (EngineSystem* s : systems_) s->afterGUI();
    endOfFrame();
}

void World::quit() {
    // A copy, because a callback may change what is live and a later liveComponents call would
    // refill the list being walked. The test of live_ then passes over those switched off
    // meanwhile.
    std::vector<Component*> live = liveComponents();
    for (Component* c : live) {
        if (c->live_) c->onApplicationQuit();
    }
}

void World::reset() {
    for (size_t i = 0; i < persistent_->rootCount(); ++i) markDestroy(*persistent_->root(i));
    auto empty = std::make_unique<Scene>("");
    // Going through the normal scene change means the systems see the old scene unload and an
    // empty one load.
    replaceActiveScene(std::move(empty));
    // The surviving objects were marked above; finish them too.
    endOfFrame();
    timed_.clear();
    routines_.clear();
    startQueue_.clear();
    // The component counters are left running, so a count or version remembered from before the
    // reset does not come round again.
    fixedAccumulator_ = 0;
    SceneManager::reset();
}

}  // namespace mud
