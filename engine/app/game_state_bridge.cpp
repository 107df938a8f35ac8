/*
 * Keeps the list of game variables that the driver may read and write by name. The game fills it
 * through add(); a write then finds its field, converts the value and checks it before the setter
 * runs.
 */
#include "engine/app/game_state_bridge.h"

namespace mud {

namespace {
// Built on first use, so a registration made during static initialisation already finds the list.
std::vector<GameStateBridge::Field>& all() {
    static std::vector<GameStateBridge::Field> fields;
    return fields;
}
}  // namespace

void GameStateBridge::add(std::string name, ArgKind kind, Getter get, Setter set) {
    if (find(name)) return;
    all().push_back(Field{std::move(name), kind, std::move(get), std::move(set)});
}

const std::vector<GameStateBridge::Field>& GameStateBridge::fields() {
    return all();
}

// The pointer leads into the vector, so a later add() or clear() can invalidate it.
const GameStateBridge::Field* GameStateBridge::find(std::string_view name) {
    for (const Field& f : all()) {
        if (f.name == name) return &f;
    }
    return nullptr;
}

std::string GameStateBridge::set(std::string_view name, const Arg& value) {
    const Field* f = find(name);
    if (!f) return "no game-state field '" + std::string(name) + "'";
    Arg converted;
    if (!convertArg(value, f->kind, converted)) {
        return "game-state field '" + f->name + "' takes " + std::string(argKindName(f->kind));
    }
    if (!f->set) return "game-state field '" + f->name + "' is read-only";
    // Tests the converted value, so the limit binds int fields only: 1000000 passes, 1000001 is
    // refused, and an int sent to a float field is a float by now.
    if (const int* i = std::get_if<int>(&converted); i && (*i < -kIntLimit || *i > kIntLimit)) {
        return "game-state field '" + f->name + "' takes -" + std::to_string(kIntLimit) + " to " +
               std::to_string(kIntLimit);
    }
    f->set(converted);
    return "";
}

void GameStateBridge::clear() {
    all().clear();
}

}  // namespace mud
