#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/vec.h"

namespace mud {

// A JSON value, defined inside the engine: scene files and the automation driver speak it.
class Value;

// The argument of a bound method: none, or one bool, int, float or string.
using Arg = std::variant<std::monostate, bool, int, float, std::string>;
enum class ArgKind { None, Bool, Int, Float, String };

// One button or slider binding: calls `method` on the `component` of `target`.
struct Binding {
    Ref<GameObject> target;
    std::string component;
    std::string method;
    Arg arg;
};
// Calls every binding in order; a broken one logs a line and the rest still run.
void callBindings(const std::vector<Binding>& bindings, const Arg& override = {});

// What reading a value needs: object references by "#id" (scene files) or by path (driver).
class ReadContext {
public:
    virtual ~ReadContext() = default;
    virtual GameObject* resolve(std::string_view text, std::string& error) const = 0;
    std::string error;
};

// Field codecs: one read and one write per field type, done inside the engine.
namespace codec {
bool read(const Value& v, bool& out, ReadContext& cx);
bool read(const Value& v, int& out, ReadContext& cx);
bool read(const Value& v, float& out, ReadContext& cx);
bool read(const Value& v, double& out, ReadContext& cx);
bool read(const Value& v, std::string& out, ReadContext& cx);
bool read(const Value& v, Vec2& out, ReadContext& cx);
bool read(const Value& v, Vec3& out, ReadContext& cx);
bool read(const Value& v, Color& out, ReadContext& cx);
bool read(const Value& v, Quat& out, ReadContext& cx);
bool read(const Value& v, Binding& out, ReadContext& cx);
GameObject* readObject(const Value& v, ReadContext& cx, bool& ok);
bool readEnum(const Value& v, int& out, const std::vector<std::pair<std::string, int>>& names,
              ReadContext& cx);
bool isArray(const Value& v, ReadContext& cx);
size_t arraySize(const Value& v);
const Value& arrayAt(const Value& v, size_t i);
void fail(ReadContext& cx, std::string message);
std::string numberText(int x);
std::string numberText(float x);  // as short as it reads back

void write(Value& v, bool x);
void write(Value& v, int x);
void write(Value& v, float x);
void write(Value& v, double x);
void write(Value& v, const std::string& x);
void write(Value& v, Vec2 x);
void write(Value& v, Vec3 x);
void write(Value& v, Color x);
void write(Value& v, Quat x);
void write(Value& v, const Binding& x);
void writeObject(Value& v, const GameObject* object);  // its path, or null
void writeEnum(Value& v, int x, const std::vector<std::pair<std::string, int>>& names);
Value& append(Value& array);  // turns v into an array if needed
void makeArray(Value& v);
}  // namespace codec

template <class T>
struct FieldCodec {
    static bool read(const Value& v, T& out, ReadContext& cx) { return codec::read(v, out, cx); }
    static void write(Value& v, const T& x) { codec::write(v, x); }
};

// A field type that wraps a value (engine/physics ShapeField) names it `WrappedType`, reads
// as it and is assigned from it; scene files and the driver see the value alone.
template <class M>
concept WrappedField = requires { typename M::WrappedType; };

template <class M>
struct FieldValue {
    using type = M;
};
template <WrappedField M>
struct FieldValue<M> {
    using type = typename M::WrappedType;
};

template <WrappedField M>
struct FieldCodec<M> {
    using T = typename M::WrappedType;
    static bool read(const Value& v, M& out, ReadContext& cx) {
        T x = out;
        if (!FieldCodec<T>::read(v, x, cx)) return false;
        out = x;
        return true;
    }
    static void write(Value& v, const M& x) { FieldCodec<T>::write(v, x); }
};
template <>
struct FieldCodec<Ref<GameObject>> {
    static bool read(const Value& v, Ref<GameObject>& out, ReadContext& cx) {
        bool ok = true;
        out = codec::readObject(v, cx, ok);
        return ok;
    }
    static void write(Value& v, const Ref<GameObject>& x) { codec::writeObject(v, x.get()); }
};
// A reference to a component: written as its object; the first component of type C on it.
template <class C>
    requires std::is_base_of_v<Component, C>
struct FieldCodec<Ref<C>> {
    static bool read(const Value& v, Ref<C>& out, ReadContext& cx) {
        bool ok = true;
        GameObject* o = codec::readObject(v, cx, ok);
        if (!ok) return false;
        out = o ? o->getComponent<C>() : nullptr;
        if (o && !out) {
            codec::fail(cx, "object '" + o->name() + "' has no component of the referenced type");
            return false;
        }
        return true;
    }
    static void write(Value& v, const Ref<C>& x) {
        codec::writeObject(v, x ? &x->gameObject() : nullptr);
    }
};
template <class T>
struct FieldCodec<std::vector<T>> {
    static bool read(const Value& v, std::vector<T>& out, ReadContext& cx) {
        if (!codec::isArray(v, cx)) return false;
        std::vector<T> items(codec::arraySize(v));
        for (size_t i = 0; i < items.size(); ++i) {
            if (!FieldCodec<T>::read(codec::arrayAt(v, i), items[i], cx)) return false;
        }
        out = std::move(items);
        return true;
    }
    static void write(Value& v, const std::vector<T>& xs) {
        codec::makeArray(v);
        for (const auto& x : xs) FieldCodec<T>::write(codec::append(v), x);
    }
};

struct FieldInfo {
    std::string name;
    std::function<bool(Component&, const Value&, ReadContext&)> read;
    std::function<void(const Component&, Value&)> write;
};

struct MethodInfo {
    std::string name;
    ArgKind arg = ArgKind::None;
    bool returnsBool = false;
    std::function<std::optional<bool>(Component&, const Arg&)> call;
};

// Converts a bound argument to the kind a method takes (an int serves a float); false if not.
bool convertArg(const Arg& in, ArgKind kind, Arg& out);
std::string_view argKindName(ArgKind kind);

namespace detail {
template <class A>
constexpr ArgKind argKindOf() {
    using D = std::decay_t<A>;
    if constexpr (std::is_same_v<D, bool>) return ArgKind::Bool;
    else if constexpr (std::is_same_v<D, int>) return ArgKind::Int;
    else if constexpr (std::is_same_v<D, float>) return ArgKind::Float;
    else if constexpr (std::is_same_v<D, std::string>) return ArgKind::String;
    else static_assert(sizeof(A) == 0, "a bound method takes bool, int, float or std::string");
}
}  // namespace detail

// The description of one component type: its designer-set fields and callable methods.
// Written once per type in `static void describe(Schema<T>&)`.
template <class T>
class Schema {
public:
    template <class F>
    void field(std::string name, F T::*member) {
        fields.push_back(FieldInfo{
            std::move(name),
            [member](Component& c, const Value& v, ReadContext& cx) {
                return FieldCodec<F>::read(v, static_cast<T&>(c).*member, cx);
            },
            [member](const Component& c, Value& v) {
                FieldCodec<F>::write(v, static_cast<const T&>(c).*member);
            }});
    }

    // A number that content may set only from `min` to `max`: a count, size or resolution
    // that a generator allocates or loops by, so that no scene can exhaust memory or time.
    template <class F>
        requires(std::is_same_v<F, int> || std::is_same_v<F, float>)
    void field(std::string name, F T::*member, std::type_identity_t<F> min,
               std::type_identity_t<F> max) {
        fields.push_back(FieldInfo{
            std::move(name),
            [member, min, max](Component& c, const Value& v, ReadContext& cx) {
                F x{};
                if (!FieldCodec<F>::read(v, x, cx)) return false;
                if (!(x >= min && x <= max)) {
                    codec::fail(cx, "must be from " + codec::numberText(min) + " to " +
                                        codec::numberText(max) + ", not " + codec::numberText(x));
                    return false;
                }
                static_cast<T&>(c).*member = x;
                return true;
            },
            [member](const Component& c, Value& v) {
                FieldCodec<F>::write(v, static_cast<const T&>(c).*member);
            }});
    }
    // An enum field (or a wrapped one) written by name in scene files.
    template <class M, class E = typename FieldValue<M>::type>
        requires std::is_enum_v<E>
    void field(std::string name, M T::*member,
               std::vector<std::pair<std::string, std::type_identity_t<E>>> names) {
        std::vector<std::pair<std::string, int>> table;
        for (auto& [n, e] : names) table.emplace_back(n, static_cast<int>(e));
        fields.push_back(FieldInfo{
            std::move(name),
            [member, table](Component& c, const Value& v, ReadContext& cx) {
                int x = 0;
                if (!codec::readEnum(v, x, table, cx)) return false;
                static_cast<T&>(c).*member = static_cast<E>(x);
                return true;
            },
            [member, table](const Component& c, Value& v) {
                const E e = static_cast<const T&>(c).*member;
                codec::writeEnum(v, static_cast<int>(e), table);
            }});
    }

    template <class R, class... A>
    void method(std::string name, R (T::*fn)(A...)) {
        static_assert(sizeof...(A) <= 1, "a bound method takes at most one argument");
        static_assert(std::is_void_v<R> || std::is_same_v<R, bool>, "returns void or bool");
        MethodInfo m;
        m.name = std::move(name);
        m.returnsBool = std::is_same_v<R, bool>;
        if constexpr (sizeof...(A) == 1) m.arg = detail::argKindOf<A...>();
        m.call = [fn](Component& c, const Arg& arg) -> std::optional<bool> {
            T& self = static_cast<T&>(c);
            if constexpr (sizeof...(A) == 0) {
                if constexpr (std::is_void_v<R>) {
                    (self.*fn)();
                    return std::nullopt;
                } else {
                    return (self.*fn)();
                }
            } else {
                using A0 = std::decay_t<std::tuple_element_t<0, std::tuple<A...>>>;
                const A0& a = std::get<A0>(arg);
                if constexpr (std::is_void_v<R>) {
                    (self.*fn)(a);
                    return std::nullopt;
                } else {
                    return (self.*fn)(a);
                }
            }
        };
        methods.push_back(std::move(m));
    }

    // Takes over the fields and methods a base component type describes.
    template <class B>
        requires std::is_base_of_v<B, T>
    void base() {
        Schema<B> b;
        B::describe(b);
        for (auto& f : b.fields) fields.push_back(std::move(f));
        for (auto& m : b.methods) methods.push_back(std::move(m));
    }

    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
};

}  // namespace mud
