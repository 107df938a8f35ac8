/*
 * Turns component fields, bindings and call arguments into JSON and back, and fires bindings at
 * run time. The codec functions handle one value type each; readField and writeField go through
 * the functions held in a FieldInfo. A failed read returns false and leaves its message in the
 * ReadContext, a slot that nested reads share. A Binding is checked against the Registry when it
 * is read, yet callBindings looks up the component and method again, because the target may have
 * changed or gone by the time it fires. Both use convertArg, so the same argument rules hold for
 * loading and for calling.
 */
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "engine/core/json_value.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"

namespace mud {

using nlohmann::json;

namespace {
const json& J(const Value& v) { return v.json; }
json& J(Value& v) { return v.json; }

// Keeps error messages short: 40 characters or fewer stay whole, while 41 become the first 37 plus
// three dots, which is 40 again.
std::string describeJson(const json& j) {
    std::string s = j.dump();
    return s.size() > 40 ? s.substr(0, 37) + "..." : s;
}

// A JSON number that a float holds: finite and within range (converting a larger double to
// float has no defined result).
bool floatOf(const json& j, float& out) {
    if (!j.is_number()) return false;
    const double d = j.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > FLT_MAX) return false;
    out = static_cast<float>(d);
    return true;
}

// A JSON integer that an int holds.
bool intOf(const json& j, int& out) {
    // Unsigned comes first because the library counts an unsigned number as an integer too. The
    // value is compared before it is converted to a signed type: 2147483647 passes, 2147483648 is
    // refused.
    if (j.is_number_unsigned()) {
        const auto u = j.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(INT_MAX)) return false;
        out = static_cast<int>(u);
        return true;
    }
    if (j.is_number_integer()) {
        const auto i = j.get<std::int64_t>();
        if (i < INT_MIN || i > INT_MAX) return false;
        out = static_cast<int>(i);
        return true;
    }
    return false;
}

// out needs room for maxN floats. On failure some of it may already be written, so callers pass a
// local array and copy it only on success.
bool numbers(const json& j, float* out, size_t minN, size_t maxN) {
    if (!j.is_array() || j.size() < minN || j.size() > maxN) return false;
    for (size_t i = 0; i < j.size(); ++i) {
        if (!floatOf(j[i], out[i])) return false;
    }
    return true;
}
}  // namespace

namespace codec {

// Keeps the first message only. The innermost read fails first and knows the exact cause, so a
// broader failure after it must not replace it.
void fail(ReadContext& cx, std::string message) {
    if (cx.error.empty()) cx.error = std::move(message);
}

std::string numberText(int x) {
    return std::to_string(x);
}

std::string numberText(float x) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(x));
    return text;
}

bool read(const Value& v, bool& out, ReadContext& cx) {
    if (!J(v).is_boolean()) {
        fail(cx, "expected true or false, got " + describeJson(J(v)));
        return false;
    }
    out = J(v).get<bool>();
    return true;
}

bool read(const Value& v, int& out, ReadContext& cx) {
    const json& j = J(v);
    if (intOf(j, out)) return true;
    // Whole numbers written with a fraction or an exponent, such as 3.0 or 1e3, are stored by the
    // parser as floats, so they are tried here: 3.0 gives 3, while 3.5 fails the floor test.
    if (j.is_number_float()) {
        double d = j.get<double>();
        if (std::floor(d) == d && std::fabs(d) <= 2147483647.0) {
            out = static_cast<int>(d);
            return true;
        }
    }
    fail(cx, "expected a whole number within int range, got " + describeJson(j));
    return false;
}

bool read(const Value& v, float& out, ReadContext& cx) {
    if (!floatOf(J(v), out)) {
        fail(cx, "expected a number within float range, got " + describeJson(J(v)));
        return false;
    }
    return true;
}

bool read(const Value& v, double& out, ReadContext& cx) {
    if (!J(v).is_number() || !std::isfinite(J(v).get<double>())) {
        fail(cx, "expected a number, got " + describeJson(J(v)));
        return false;
    }
    out = J(v).get<double>();
    return true;
}

bool read(const Value& v, std::string& out, ReadContext& cx) {
    if (!J(v).is_string()) {
        fail(cx, "expected a string, got " + describeJson(J(v)));
        return false;
    }
    out = J(v).get<std::string>();
    return true;
}

bool read(const Value& v, Vec2& out, ReadContext& cx) {
    float f[2];
    if (!numbers(J(v), f, 2, 2)) {
        fail(cx, "expected [x, y], got " + describeJson(J(v)));
        return false;
    }
    out = {f[0], f[1]};
    return true;
}

bool read(const Value& v, Vec3& out, ReadContext& cx) {
    float f[3];
    if (!numbers(J(v), f, 3, 3)) {
        fail(cx, "expected [x, y, z], got " + describeJson(J(v)));
        return false;
    }
    out = {f[0], f[1], f[2]};
    return true;
}

bool read(const Value& v, Color& out, ReadContext& cx) {
    const json& j = J(v);
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
            // Each pair of hex digits is scaled from 0..255 to 0..1: in "#ff8000", ff gives 1, 80
            // gives 128 / 255 (about 0.502) and 00 gives 0. Without a fourth pair alpha is 1.
            auto hex = [&](size_t i) { return std::stoi(s.substr(i, 2), nullptr, 16) / 255.0f; };
            // stoi throws when it finds no number in a pair; the empty catch then lets the string
            // fall through to the array form, which refuses it with the common message.
            try {
                out = {hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : 1.0f};
                return true;
            } catch (...) {
            }
        }
    }
    float f[4] = {1, 1, 1, 1};
    if (numbers(j, f, 3, 4)) {
        out = {f[0], f[1], f[2], f[3]};
        return true;
    }
    fail(cx, "expected a colour [r, g, b(, a)] or \"#rrggbb\", got " + describeJson(j));
    return false;
}

bool read(const Value& v, Quat& out, ReadContext& cx) {
    Vec3 e;
    if (!read(v, e, cx)) return false;
    out = Quat::euler(e);
    return true;
}

// A null pointer alone is ambiguous, so ok carries the verdict: JSON null is a valid empty
// reference (nullptr, ok true), while a wrong type or a reference that cx cannot resolve gives
// nullptr with ok false.
GameObject* readObject(const Value& v, ReadContext& cx, bool& ok) {
    const json& j = J(v);
    ok = true;
    if (j.is_null()) return nullptr;
    if (!j.is_string()) {
        ok = false;
        fail(cx, "expected an object reference, got " + describeJson(j));
        return nullptr;
    }
    std::string error;
    GameObject* o = cx.resolve(j.get<std::string>(), error);
    if (!o) {
        ok = false;
        fail(cx, error.empty() ? "missing reference " + j.get<std::string>() : error);
    }
    return o;
}

bool readEnum(const Value& v, int& out, const std::vector<std::pair<std::string, int>>& names,
              ReadContext& cx) {
    const json& j = J(v);
    if (j.is_string()) {
        for (auto& [n, e] : names) {
            if (n == j.get<std::string>()) {
                out = e;
                return true;
            }
        }
    }
    std::string options;
    for (auto& [n, e] : names) options += (options.empty() ? "" : ", ") + n;
    fail(cx, "unknown value " + describeJson(j) + " (one of: " + options + ")");
    return false;
}

// Fills out before the later checks have run, so after a false return it may hold part of the new
// binding and must not be used.
bool read(const Value& v, Binding& out, ReadContext& cx) {
    const json& j = J(v);
    if (!j.is_object()) {
        fail(cx, "expected a binding {target, component, method, arg}");
        return false;
    }
    // Refusing unknown keys turns a misspelt "arg" into an error instead of a binding that runs
    // without its argument.
    for (auto& [k, val] : j.items()) {
        if (k != "target" && k != "component" && k != "method" && k != "arg") {
            fail(cx, "unknown binding key '" + k + "'");
            return false;
        }
    }
    if (!j.contains("target") || !j.contains("component") || !j.contains("method") ||
        !j["component"].is_string() || !j["method"].is_string()) {
        fail(cx, "a binding needs target, component and method");
        return false;
    }
    bool ok = true;
    GameObject* target = readObject(asValue(j["target"]), cx, ok);
    if (!ok) return false;
    out.target = target;
    out.component = j["component"].get<std::string>();
    out.method = j["method"].get<std::string>();
    out.arg = {};
    if (j.contains("arg") && !argFromJson(j["arg"], out.arg)) {
        fail(cx, "a binding's arg is a bool, number or string");
        return false;
    }
    const TypeInfo* type = Registry::get().find(out.component);
    if (!type) {
        fail(cx, "unknown component type '" + out.component + "' in binding");
        return false;
    }
    const MethodInfo* m = type->findMethod(out.method);
    if (!m) {
        fail(cx, "unknown method '" + out.component + "." + out.method + "' in binding");
        return false;
    }
    // Only a trial: the converted value is dropped and out.arg keeps the type it was read with,
    // since callBindings converts again on each call. A missing arg passes for every method,
    // because the caller's argument may fill it in.
    Arg converted;
    if (!std::holds_alternative<std::monostate>(out.arg) && !convertArg(out.arg, m->arg, converted)) {
        fail(cx, "method '" + out.component + "." + out.method + "' takes " +
                     std::string(argKindName(m->arg)));
        return false;
    }
    // A null target is allowed, and then only the type and the method can be checked; callBindings
    // logs an error if it is still empty when fired.
    if (target && !target->getComponent(*type)) {
        fail(cx, "binding target '" + target->name() + "' has no " + out.component);
        return false;
    }
    return true;
}

bool isArray(const Value& v, ReadContext& cx) {
    if (J(v).is_array()) return true;
    fail(cx, "expected an array, got " + describeJson(J(v)));
    return false;
}
size_t arraySize(const Value& v) { return J(v).size(); }
const Value& arrayAt(const Value& v, size_t i) { return asValue(J(v)[i]); }

void write(Value& v, bool x) { J(v) = x; }
void write(Value& v, int x) { J(v) = x; }
// JSON has no notation for NaN or infinity, so both are stored as null.
void write(Value& v, float x) { J(v) = std::isfinite(x) ? json(x) : json(nullptr); }
void write(Value& v, double x) { J(v) = std::isfinite(x) ? json(x) : json(nullptr); }
void write(Value& v, const std::string& x) { J(v) = x; }
void write(Value& v, Vec2 x) { J(v) = json::array({x.x, x.y}); }
void write(Value& v, Vec3 x) { J(v) = json::array({x.x, x.y, x.z}); }
void write(Value& v, Color x) { J(v) = json::array({x.r, x.g, x.b, x.a}); }
void write(Value& v, Quat x) {
    Vec3 e = x.eulerAngles();
    J(v) = json::array({e.x, e.y, e.z});
}
void write(Value& v, const Binding& x) {
    json j;
    j["target"] = x.target ? json(x.target->path()) : json(nullptr);
    j["component"] = x.component;
    j["method"] = x.method;
    if (!std::holds_alternative<std::monostate>(x.arg)) j["arg"] = argToJson(x.arg);
    J(v) = std::move(j);
}
void writeObject(Value& v, const GameObject* o) { J(v) = o ? json(o->path()) : json(nullptr); }
void writeEnum(Value& v, int x, const std::vector<std::pair<std::string, int>>& names) {
    for (auto& [n, e] : names) {
        if (e == x) {
            J(v) = n;
            return;
        }
    }
    J(v) = x;
}
// The returned reference points into the array's own storage: fill it before the next append,
// which may move the elements. A value that is not yet an array is replaced by an empty one first.
Value& append(Value& array) {
    if (!J(array).is_array()) J(array) = json::array();
    J(array).push_back(nullptr);
    return asValue(J(array).back());
}
void makeArray(Value& v) { J(v) = json::array(); }

}  // namespace codec

bool readField(Component& c, const FieldInfo& f, const json& j, ReadContext& cx) {
    return f.read(c, asValue(j), cx);
}

json writeField(const Component& c, const FieldInfo& f) {
    Value v;
    f.write(c, v);
    return std::move(v.json);
}

bool argFromJson(const json& j, Arg& out) {
    int i = 0;
    float f = 0;
    // The order decides the type: int is tried before float, so 5 becomes an int, while 5.0 and
    // 3000000000 become floats. Arrays, objects and numbers beyond float range are refused, and
    // out stays unchanged.
    if (j.is_null()) out = std::monostate{};
    else if (j.is_boolean()) out = j.get<bool>();
    else if (intOf(j, i)) out = i;
    else if (floatOf(j, f)) out = f;  // a whole number beyond int, too
    else if (j.is_string()) out = j.get<std::string>();
    else return false;
    return true;
}

json argToJson(const Arg& a) {
    return std::visit(
        [](auto&& x) -> json {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>) return nullptr;
            else return x;
        },
        a);
}

// Converts only between int and float; a bool or a string never turns into another kind, and an
// empty argument fits only None.
bool convertArg(const Arg& in, ArgKind kind, Arg& out) {
    switch (kind) {
        case ArgKind::None:
            out = std::monostate{};
            return std::holds_alternative<std::monostate>(in);
        case ArgKind::Bool:
            if (auto* b = std::get_if<bool>(&in)) {
                out = *b;
                return true;
            }
            return false;
        case ArgKind::Int:
            if (auto* i = std::get_if<int>(&in)) {
                out = *i;
                return true;
            }
            // 2^31 is the first float beyond int.
            if (auto* f = std::get_if<float>(&in);
                f && std::floor(*f) == *f && std::fabs(*f) < 2147483648.0f) {
                out = static_cast<int>(*f);
                return true;
            }
            return false;
        case ArgKind::Float:
            if (auto* f = std::get_if<float>(&in)) {
                out = *f;
                return true;
            }
            if (auto* i = std::get_if<int>(&in)) {
                // Large values may round, since a float holds 24 significant bits: 16777217
                // becomes 16777216.
                out = static_cast<float>(*i);
                return true;
            }
            return false;
        case ArgKind::String:
            if (auto* s = std::get_if<std::string>(&in)) {
                out = *s;
                return true;
            }
            return false;
    }
    return false;
}

std::string_view argKindName(ArgKind kind) {
    switch (kind) {
        case ArgKind::None: return "no argument";
        case ArgKind::Bool: return "a bool";
        case ArgKind::Int: return "an int";
        case ArgKind::Float: return "a float";
        case ArgKind::String: return "a string";
    }
    return "?";
}

// Bindings run in list order. One that cannot run is logged and skipped, so those after it still
// get their turn.
void callBindings(const std::vector<Binding>& bindings, const Arg& override) {
    for (const Binding& b : bindings) {
        GameObject* target = b.target.get();
        if (!target) {
            Log::error("a binding to " + b.component + "." + b.method + " has no target");
            continue;
        }
        Component* comp = nullptr;
        for (size_t i = 0; i < target->componentCount(); ++i) {
            Component* c = target->component(i);
            // Takes the first component of that type name that is not marked destroyed; the object
            // may still list one that is.
            if (!c->isDestroyed() && c->typeName() == b.component) {
                comp = c;
                break;
            }
        }
        if (!comp) {
            Log::error(target->path() + " has no " + b.component + " for " + b.method);
            continue;
        }
        const MethodInfo* m = comp->typeInfo().findMethod(b.method);
        if (!m) {
            Log::error(b.component + " has no method " + b.method);
            continue;
        }
        // override is a fallback here: a binding that carries its own arg uses that one.
        const Arg& given = std::holds_alternative<std::monostate>(b.arg) ? override : b.arg;
        Arg arg;
        if (!convertArg(given, m->arg, arg)) {
            // A method without parameters may be bound to an event that sends a value: the value
            // is dropped and the call goes ahead. Other mismatches, such as a string for an int,
            // are logged and skipped.
            if (m->arg == ArgKind::None) {
                arg = std::monostate{};
            } else {
                Log::error(b.component + "." + b.method + " takes " + std::string(argKindName(m->arg)));
                continue;
            }
        }
        m->call(*comp, arg);
    }
}

}  // namespace mud
