/*
 * Stores one TypeInfo per component name and finds it by name or by C++ type. byName_ owns the
 * entries and byType_ only points at them, so both lookups lead to the same object.
 */
#include "engine/core/registry.h"

#include "engine/core/log.h"

namespace mud {

const FieldInfo* TypeInfo::findField(std::string_view n) const {
    for (auto& f : fields) {
        if (f.name == n) return &f;
    }
    return nullptr;
}

const MethodInfo* TypeInfo::findMethod(std::string_view n) const {
    for (auto& m : methods) {
        if (m.name == n) return &m;
    }
    return nullptr;
}

Registry& Registry::get() {
    static Registry r;
    return r;
}

TypeInfo& Registry::insert(std::type_index type, std::unique_ptr<TypeInfo> info) {
    auto it = byName_.find(info->name);
    if (it != byName_.end()) {
        // Registering twice keeps the first: registration functions are idempotent.
        return *it->second;
    }
    // Taken before info is moved from. The TypeInfo stays at this address as the maps grow, so
    // pointers handed out remain valid.
    TypeInfo* raw = info.get();
    byName_.emplace(raw->name, std::move(info));
    byType_[type] = raw;
    return *raw;
}

const TypeInfo* Registry::find(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second.get();
}

const TypeInfo* Registry::find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> Registry::all() const {
    std::vector<const TypeInfo*> out;
    // The map is ordered, so the list comes out sorted by name.
    for (auto& [n, t] : byName_) out.push_back(t.get());
    return out;
}

}  // namespace mud
