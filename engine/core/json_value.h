#pragma once

// Engine-internal: the JSON behind mud::Value. Include only from engine .cpp files.
#include <nlohmann/json.hpp>

#include "engine/core/schema.h"

namespace mud {

class Value {
public:
    Value() = default;
    explicit Value(nlohmann::json j) : json(std::move(j)) {}
    nlohmann::json json;
};

// Views a json node as a Value without copying (Value is standard-layout over one member).
inline const Value& asValue(const nlohmann::json& j) { return reinterpret_cast<const Value&>(j); }
inline Value& asValue(nlohmann::json& j) { return reinterpret_cast<Value&>(j); }

// Reads a component field from JSON; false with cx.error set when it does not fit.
bool readField(Component& c, const FieldInfo& f, const nlohmann::json& j, ReadContext& cx);
nlohmann::json writeField(const Component& c, const FieldInfo& f);
// "arg" of a binding or a driver call.
bool argFromJson(const nlohmann::json& j, Arg& out);
nlohmann::json argToJson(const Arg& a);

}  // namespace mud
