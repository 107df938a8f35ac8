/*
 * Remembers the names already logged, so a repeated report ends at the search; a list entry is
 * remembered under its indexed name.
 */
#include "game/machines/unset_log.h"

#include <algorithm>

namespace mud::game {

void UnsetLog::report(const Component& owner, std::string_view field) {
    if (std::find(reported_.begin(), reported_.end(), field) != reported_.end()) return;
    reported_.emplace_back(field);
    owner.logUnset(field);
}

void UnsetLog::report(const Component& owner, std::string_view list, size_t index) {
    report(owner, std::string(list) + "[" + std::to_string(index) + "]");
}

}  // namespace mud::game
