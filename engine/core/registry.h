#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/schema.h"

namespace mud {

// Everything the engine knows of one component type.
struct TypeInfo {
    std::string name;
    int executionOrder = 0;  // lower starts first
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;

    const FieldInfo* findField(std::string_view n) const;
    const MethodInfo* findMethod(std::string_view n) const;

    // Whether this type's components are a T, by T's key (see asComponent in object.h),
    // found once by a dynamic_cast. False for the stand-in that unregistered types share.
    bool remembersCasts = true;
    mutable std::vector<std::pair<const void*, bool>> casts;
};

// One registry of component types by name. Types register once at start-up.
class Registry {
public:
    static Registry& get();

    template <class T>
    TypeInfo& add(std::string name, int executionOrder = 0) {
        auto info = std::make_unique<TypeInfo>();
        info->name = std::move(name);
        info->executionOrder = executionOrder;
        info->create = [] { return std::unique_ptr<Component>(new T()); };
        Schema<T> s;
        T::describe(s);
        info->fields = std::move(s.fields);
        info->methods = std::move(s.methods);
        return insert(std::type_index(typeid(T)), std::move(info));
    }

    const TypeInfo* find(std::string_view name) const;
    const TypeInfo* find(std::type_index type) const;
    template <class T>
    const TypeInfo* find() const {
        return find(std::type_index(typeid(T)));
    }
    std::vector<const TypeInfo*> all() const;

private:
    TypeInfo& insert(std::type_index type, std::unique_ptr<TypeInfo> info);
    std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> byName_;
    std::map<std::type_index, TypeInfo*> byType_;
};

// Registers the engine's own component types (idempotent). Game types register through
// mud::game::registerGameTypes().
void registerEngineTypes();

}  // namespace mud
