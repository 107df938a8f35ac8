#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/schema.h"

namespace mud {

// The game's static state, as the automation driver reads and writes it. The engine cannot
// include game code, so the game registers each of its state fields here at start-up:
//
//     GameStateBridge::field("activeLevel", &GameConstants::activeLevel);
//
// Fields keep their registration order; registering a name again keeps the first.
class GameStateBridge {
public:
    using Getter = std::function<Arg()>;
    // Receives a value already converted to the field's kind; empty for a read-only field.
    using Setter = std::function<void(const Arg&)>;

    struct Field {
        std::string name;
        ArgKind kind = ArgKind::None;
        Getter get;
        Setter set;
    };

    static void add(std::string name, ArgKind kind, Getter get, Setter set);

    // A static bool, int, float or std::string variable.
    template <class T>
    static void field(std::string name, T* variable) {
        add(
            std::move(name), detail::argKindOf<T>(), [variable] { return Arg{*variable}; },
            [variable](const Arg& a) { *variable = std::get<T>(a); });
    }

    // What `set` takes for an int field: the game counts on from a value it was given (the next
    // level, one more failure), which must not overflow.
    static constexpr int kIntLimit = 1000000;

    static const std::vector<Field>& fields();
    static const Field* find(std::string_view name);
    // Converts `value` to the field's kind (an int serves a float) and writes it. Returns ""
    // or what was wrong; an int beyond ±kIntLimit is refused.
    [[nodiscard]] static std::string set(std::string_view name, const Arg& value);

    // Tests: forget every field.
    static void clear();
};

}  // namespace mud
