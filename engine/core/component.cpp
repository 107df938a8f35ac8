#include "engine/core/component.h"

#include <string>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace mud {

// What a component asks of its object and of the world: the frame loop, the timed calls and
// the routines all live in World (world.cpp).

Component::~Component() = default;

Transform& Component::transform() const {
    return owner_->transform();
}
const std::string& Component::typeName() const {
    return type_->name;
}

void Component::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (owner_) World::get().liveChanged(*this);
}

void Component::invoke(std::string_view method, float delaySeconds) {
    World::get().scheduleInvoke(*this, std::string(method), delaySeconds);
}
void Component::cancelInvoke(std::string_view method) {
    World::get().cancelInvoke(*this, method);
}
bool Component::isInvoking(std::string_view method) const {
    return World::get().isInvoking(*this, method);
}
void Component::startRoutine(Routine routine) {
    World::get().addRoutine(*this, std::move(routine));
}
void Component::stopAllRoutines() {
    World::get().stopRoutines(*this);
}

void Component::logUnset(std::string_view field) const {
    Log::error(typeName() + "." + std::string(field) + " is not set");
}

}  // namespace mud
