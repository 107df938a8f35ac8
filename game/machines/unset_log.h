#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace mud::game {

// Components that act every frame or every blink meet an empty reference many times a
// second; this names each missing field once per component, then stays quiet.
class UnsetLog {
public:
    // Logs "Type.field is not set" the first time this field is reported.
    void report(const Component& owner, std::string_view field);
    // The same for one entry of a list: "Type.field[2] is not set".
    void report(const Component& owner, std::string_view list, size_t index);

private:
    std::vector<std::string> reported_;
};

inline GameObject* objectOf(GameObject* o) {
    return o;
}
inline GameObject* objectOf(Component* c) {
    return c ? &c->gameObject() : nullptr;
}

// Switches the object of entry i of a listed field on or off; an entry that is empty or past
// the end of the list is reported once and skipped.
template <class T>
void setEntryActive(UnsetLog& log, const Component& owner, std::string_view list,
                    const std::vector<Ref<T>>& entries, size_t i, bool active) {
    GameObject* o = i < entries.size() ? objectOf(entries[i].get()) : nullptr;
    if (o) {
        o->setActive(active);
    } else {
        log.report(owner, list, i);
    }
}

}  // namespace mud::game
