#include "engine/app/game_state_bridge.h"
#include "game/state/game_state_fields.h"

namespace mud::game {

namespace {
template <class>
[[maybe_unused]] constexpr bool kAlwaysFalse = false;  // clang sees no use in a discarded branch
}  // namespace

// The game state has no component types; it shows its fields to the automation driver.
void registerStateTypes() {
    registerGameStateFields([](const GameStateField& f) {
        std::visit(
            [&](auto* p) {
                using P = std::remove_cv_t<std::remove_pointer_t<decltype(p)>>;
                std::string name(f.name);
                if constexpr (std::is_same_v<P, int> || std::is_same_v<P, bool>) {
                    GameStateBridge::field(name, p);
                } else if constexpr (std::is_same_v<P, std::string> || std::is_same_v<P, std::string_view>) {
                    // Store settings are fixed at start-up: readable, never written.
                    GameStateBridge::add(name, ArgKind::String, [p] { return Arg{std::string(*p)}; }, nullptr);
                } else {
                    static_assert(kAlwaysFalse<P>, "a game-state field the driver cannot show");
                }
            },
            f.value);
    });
}

}  // namespace mud::game
