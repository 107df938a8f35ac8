/*
 * Keeps the poses, ownership, active state and components of the scene graph consistent. Pose
 * setters end in bumpVersions, which raises the version of the whole subtree; world getters
 * compare it with the stamp of their cached value and, on a mismatch, recompute through the
 * parent. The same walk queues followed and renderer-watched objects on two process-wide lists,
 * which the take functions empty. Reparenting, activity changes and component attachment update
 * the object's own links first and only then tell the World.
 */
#include "engine/core/object.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"

namespace mud {

// ---- Transform ----

Transform* Transform::parent() const {
    return owner_.parent() ? &owner_.parent()->transform() : nullptr;
}

void Transform::setLocalPosition(Vec3 p) {
    localPosition_ = p;
    owner_.bumpVersions();
}

void Transform::setLocalRotation(Quat q) {
    // Stored at unit length, so the repeated products made by rotate don't build up a length
    // error.
    localRotation_ = q.normalized();
    owner_.bumpVersions();
}

void Transform::setLocalScale(Vec3 s) {
    localScale_ = s;
    owner_.bumpVersions();
}

// Stamps start at ~0u and versions at 0, so the first read computes. The recursion through
// transformPoint fills each ancestor's cache on the way: local (1,0,0) under an unrotated root at
// (10,0,0) with scale 2 gives (12,0,0).
Vec3 Transform::position() const {
    if (positionAt_ != version_) {
        const Transform* p = parent();
        position_ = p ? p->transformPoint(localPosition_) : localPosition_;
        positionAt_ = version_;
    }
    return position_;
}

Quat Transform::rotation() const {
    if (rotationAt_ != version_) {
        const Transform* p = parent();
        rotation_ = p ? p->rotation() * localRotation_ : localRotation_;
        rotationAt_ = version_;
    }
    return rotation_;
}

// A per-axis product down the chain that ignores rotation, so skew from a rotated child of an
// unevenly scaled parent isn't represented.
Vec3 Transform::lossyScale() const {
    if (lossyScaleAt_ != version_) {
        const Transform* p = parent();
        lossyScale_ = p ? scale(p->lossyScale(), localScale_) : localScale_;
        lossyScaleAt_ = version_;
    }
    return lossyScale_;
}

void Transform::setPosition(Vec3 p) {
    const Transform* pt = parent();
    setLocalPosition(pt ? pt->inverseTransformPoint(p) : p);
}

void Transform::setRotation(Quat q) {
    const Transform* p = parent();
    // Solves parent * local = q for local; the order of the factors matters.
    setLocalRotation(p ? p->rotation().inverse() * q : q);
}

// Writes the fields directly rather than through the setters, so the subtree is bumped once. Both
// conversions read only the parent, so neither depends on the other's result.
void Transform::setPositionAndRotation(Vec3 p, Quat q) {
    if (const Transform* pt = parent()) {
        localPosition_ = pt->inverseTransformPoint(p);
        localRotation_ = (pt->rotation().inverse() * q).normalized();
    } else {
        localPosition_ = p;
        localRotation_ = q.normalized();
    }
    owner_.bumpVersions();
}

void Transform::translate(Vec3 delta, Space space) {
    // The delta is turned by the rotation but not scaled: it is a distance in world units in both
    // spaces.
    setPosition(position() + (space == Space::Self ? rotation() * delta : delta));
}

void Transform::rotate(Vec3 e, Space space) {
    Quat r = Quat::euler(e);
    if (space == Space::Self) {
        // Multiplying on the right turns about the object's own axes; the branch below multiplies
        // on the left to turn about the world's.
        setLocalRotation(localRotation_ * r);
    } else {
        setRotation(r * rotation());
    }
}

// Point and axis are in world space. With the point at the origin, (1,0,0) turned 180 degrees
// about up lands at (-1,0,0), and the object's facing turns by the same amount.
void Transform::rotateAround(Vec3 point, Vec3 axis, float degrees) {
    Quat r = Quat::angleAxis(degrees, axis);
    setPosition(point + r * (position() - point));
    setRotation(r * rotation());
}

void Transform::lookAt(Vec3 target, Vec3 up) {
    Vec3 d = target - position();
    // A target within about 1e-6 units gives no usable direction, so the rotation stays as it is.
    if (d.sqrLength() < 1e-12f) return;
    setRotation(Quat::lookRotation(d, up));
}

Vec3 Transform::transformPoint(Vec3 local) const {
    return position() + rotation() * scale(lossyScale(), local);
}

Vec3 Transform::inverseTransformPoint(Vec3 world) const {
    Vec3 s = lossyScale();
    Vec3 l = rotation().inverse() * (world - position());
    // An axis scaled to nearly zero maps to 0 instead of dividing, which keeps infinities and NaNs
    // out of the local positions that setPosition stores.
    auto safe = [](float v, float d) { return std::fabs(d) > 1e-12f ? v / d : 0.0f; };
    return {safe(l.x, s.x), safe(l.y, s.y), safe(l.z, s.z)};
}

Mat4 Transform::localToWorld() const {
    if (localToWorldAt_ != version_) {
        localToWorld_ = Mat4::trs(position(), rotation(), lossyScale());
        localToWorldAt_ = version_;
    }
    return localToWorld_;
}

// ---- GameObject ----

GameObject::GameObject(std::string name) : name_(std::move(name)), transform_(*this) {}

namespace {
// Never destroyed: objects still in the world at exit unlist themselves from it after every
// function-local static made later than the world's is gone.
std::vector<GameObject*>& followedWrites() {
    static auto* written = new std::vector<GameObject*>;
    return *written;
}
std::vector<GameObject*>& rendererWrites() {
    static auto* written = new std::vector<GameObject*>;
    return *written;
}
}  // namespace

// The write lists hold raw pointers, so a queued object must take itself off before it dies; the
// flags spare the search for objects that aren't queued.
GameObject::~GameObject() {
    if (writeReported_) std::erase(followedWrites(), this);
    if (rendererReported_) std::erase(rendererWrites(), this);
    lifetime_.end();
    // Children first, so their references to us read empty before we go.
    children_.clear();
    // All the lifetimes end before the first component is destroyed, so the order of destruction
    // doesn't decide which siblings still look alive.
    for (auto& c : components_) c->lifetime().end();
    components_.clear();
}

// A write moves the whole subtree: every descendant's version goes up with it, so reading a
// version never walks the ancestors (physics reads one per collider and step).
void GameObject::bumpVersions() {
    ++transform_.version_;
    // The flag keeps the object on the list once however many writes follow, until
    // takeFollowedWrites clears it.
    if (followers_ && !writeReported_) {
        writeReported_ = true;
        followedWrites().push_back(this);
    }
    if (rendererWatched_) reportChange();
    for (auto& c : children_) c->bumpVersions();
}

void GameObject::reportChange() {
    if (rendererWatched_ && !rendererReported_) {
        rendererReported_ = true;
        rendererWrites().push_back(this);
    }
}

// Swapping empties the shared list, and clearing the flags lets the next write queue the object
// again. The returned pointers are no longer tracked: an object destroyed later can't remove
// itself from the caller's vector.
std::vector<GameObject*> GameObject::takeRendererWrites() {
    std::vector<GameObject*> taken;
    taken.swap(rendererWrites());
    for (GameObject* o : taken) o->rendererReported_ = false;
    return taken;
}

void GameObject::follow() {
    ++followers_;
}

void GameObject::unfollow() {
    // An object already queued stays queued after its last unfollow. The check keeps a surplus
    // call from wrapping the unsigned count.
    if (followers_ > 0) --followers_;
}

std::vector<GameObject*> GameObject::takeFollowedWrites() {
    std::vector<GameObject*> taken;
    taken.swap(followedWrites());
    for (GameObject* o : taken) o->writeReported_ = false;
    return taken;
}

void GameObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    refreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

void GameObject::refreshActive(bool parentActive) {
    // An object without a scene, or in one not yet loaded, counts as inactive whatever its own
    // flag says.
    bool now = parentActive && activeSelf_ && scene_ && scene_->loaded_ && !destroyPending_;
    if (now != activeInHierarchy_) {
        activeInHierarchy_ = now;
        World& w = World::get();
        if (!now) w.stopRoutinesOf(*this);
        // Indexing with the size reread each pass stays valid if liveChanged leads to components
        // being added.
        for (size_t i = 0; i < components_.size(); ++i) w.liveChanged(*components_[i]);
    }
    // Children may change even if we did not (a scene that just finished loading).
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->refreshActive(activeInHierarchy_);
}

void GameObject::setParent(GameObject* parent, bool keepWorldPosition) {
    if (parent == parent_ || parent == this) return;
    for (GameObject* p = parent; p; p = p->parent_) {
        if (p == this) return;  // would make a cycle
    }
    // Read before relinking, while the old parent still defines the world pose.
    Vec3 pos = transform_.position();
    Quat rot = transform_.rotation();

    // Holds ownership between the two lists; erasing the entry without it would delete this
    // object.
    std::unique_ptr<GameObject> self;
    auto take = [&](std::vector<std::unique_ptr<GameObject>>& from) {
        auto it = std::find_if(from.begin(), from.end(), [&](auto& p) { return p.get() == this; });
        if (it != from.end()) {
            self = std::move(*it);
            from.erase(it);
        }
    };
    if (parent_) {
        take(parent_->children_);
    } else if (scene_) {
        take(scene_->roots_);
    }
    // Neither the parent nor the scene owns this object, so it is left unchanged.
    if (!self) return;

    parent_ = parent;
    Scene* newScene = parent ? parent->scene_ : scene_;
    auto assignScene = [newScene](GameObject& o, auto& self_ref) -> void {
        o.scene_ = newScene;
        for (auto& ch : o.children_) self_ref(*ch, self_ref);
    };
    assignScene(*this, assignScene);
    if (parent) {
        parent->children_.push_back(std::move(self));
    } else if (newScene) {
        newScene->roots_.push_back(std::move(self));
    }
    // Only position and rotation are kept. Local scale is untouched, so an object of scale 1 moved
    // under a parent of scale 2 doubles in size.
    if (keepWorldPosition) {
        transform_.setPosition(pos);
        transform_.setRotation(rot);
    } else {
        // The local values stand, but the cached world values came from the old parent and must go
        // stale.
        bumpVersions();
    }
    refreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

// An empty path returns this object. Each step takes the first live child with a matching name and
// never backtracks to a later namesake. Unlike the result of path(), the argument doesn't include
// the starting object's own name.
GameObject* GameObject::find(std::string_view path) const {
    const GameObject* cur = this;
    while (!path.empty() && cur) {
        size_t slash = path.find('/');
        std::string_view head = path.substr(0, slash);
        const GameObject* next = nullptr;
        for (auto& ch : cur->children_) {
            if (ch->name_ == head && !ch->destroyPending_) {
                next = ch.get();
                break;
            }
        }
        cur = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<GameObject*>(cur);
}

std::string GameObject::path() const {
    return parent_ ? parent_->path() + "/" + name_ : name_;
}

Component* GameObject::addComponent(const TypeInfo& type) {
    auto c = type.create();
    Component* raw = c.get();
    attachComponent(std::move(c));
    return raw;
}

void GameObject::attachComponent(std::unique_ptr<Component> c) {
    c->owner_ = this;
    if (!c->type_) {
        // typeid needs a reference to the object to yield its most derived type, the key the
        // registry is searched by.
        const Component& self = *c;
        c->type_ = Registry::get().find(std::type_index(typeid(self)));
        if (!c->type_) {
            Log::error("a component of an unregistered type was added to " + path());
            static TypeInfo unknown = [] {
                TypeInfo t;
                t.name = "(unregistered)";
                t.remembersCasts = false;  // it stands for many types
                return t;
            }();
            c->type_ = &unknown;
        }
    }
    Component* raw = c.get();
    // Listed before the World hears of it, so lookups made during componentAttached already find
    // it.
    components_.push_back(std::move(c));
    World::get().componentAttached(*raw);
}

namespace detail {

// Scans the answers stored on the TypeInfo, which all components of that type share.
int knownCast(const Component& c, const void* key) {
    const TypeInfo& type = c.typeInfo();
    for (const auto& [k, is] : type.casts) {
        if (k == key) return is ? 1 : 0;
    }
    return -1;
}

void rememberCast(const Component& c, const void* key, bool is) {
    const TypeInfo& type = c.typeInfo();
    if (type.remembersCasts) type.casts.emplace_back(key, is);
}

}  // namespace detail

Component* GameObject::getComponent(const TypeInfo& type) const {
    for (auto& c : components_) {
        // Matches the exact type by the address of its TypeInfo; the template version also accepts
        // derived types.
        if (&c->typeInfo() == &type && !c->isDestroyed()) return c.get();
    }
    return nullptr;
}

}  // namespace mud
