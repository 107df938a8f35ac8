/*
 * Turns one line of JSON text into one call on the DriverGame interface, and the outcome back into
 * one line of JSON. The text is vetted first, then a table row picks the handler and the field
 * names it accepts, and a Request reads those fields. Handlers read their fields, look once at the
 * collected fault, and only then act on the game, so a malformed command changes nothing in it.
 * Both success and failure come back as an answer led by "ok", and a failed one is also logged
 * with its line number. The line count and the finished flag outlive a single command; the other
 * helpers here are built anew per line.
 */
#include "engine/app/driver_protocol.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>

#include "engine/app/launch_options.h"
#include "engine/core/json_value.h"
#include "engine/core/log.h"
#include "engine/core/scene_loader.h"

namespace mud {

using nlohmann::json;
// Answers keep their fields in the order written: "ok" first.
using Answer = nlohmann::ordered_json;

namespace {

// Applied as a limit on both sides of zero. The values end up as floats, which near 1e6 still
// resolve steps of 1/16.
constexpr double kMaxCoordinate = 1e6;  // pointer positions and axis values
constexpr long long kMaxPlacement = 10'000;

// Answers carry game text (names, log lines) that need not be valid UTF-8.
template <class J>
std::string dump(const J& j) {
    // Indent -1 puts the whole value on one line, and line breaks inside strings are escaped, so
    // an answer cannot spill onto a second line. The replace handler substitutes invalid bytes
    // where the default would throw.
    return j.dump(-1, ' ', false, J::error_handler_t::replace);
}

// Shortens a value for quoting in an error: anything over 40 bytes becomes its first 37 plus
// "...", 40 in total. The cut counts bytes and may split a UTF-8 character, which dump() then
// replaces when the answer is written.
std::string brief(const json& j) {
    std::string s = dump(j);
    return s.size() > 40 ? s.substr(0, 37) + "..." : s;
}

// The start of a successful answer; handlers append their own fields after "ok".
Answer ok() {
    return Answer{{"ok", true}};
}
Answer refusal(std::string message) {
    return Answer{{"ok", false}, {"error", std::move(message)}};
}

// Compares whole words in a list separated by single spaces. For "action" in "key action" the
// first pass compares "key" and drops four characters, the second matches the rest; "act" matches
// neither. An empty list matches nothing, so a command without fields refuses any field it is
// given.
bool isWordOf(std::string_view word, std::string_view words) {
    while (!words.empty()) {
        size_t space = words.find(' ');
        if (words.substr(0, space) == word) return true;
        if (space == std::string_view::npos) break;
        words.remove_prefix(space + 1);
    }
    return false;
}

// Accepts a number by its value rather than its spelling: 2 and 2.0 both give 2, while 2.5 and "2"
// give nothing.
std::optional<long long> wholeOf(const json& v) {
    // Must come before the signed test, which is also true for unsigned numbers; a value above
    // LLONG_MAX would wrap to a negative one there.
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(LLONG_MAX)) return std::nullopt;
        return static_cast<long long>(u);
    }
    if (v.is_number_integer()) return v.get<std::int64_t>();
    if (v.is_number_float()) {
        double d = v.get<double>();
        // The 9e18 bound lies just under the largest long long, about 9.22e18, so the cast below
        // stays defined.
        if (std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 9e18)
            return static_cast<long long>(d);
    }
    return std::nullopt;
}

// The fields of one command, each read with its check. The first fault is kept and later
// reads return defaults, so a handler reads every field and then looks at error() once.
class Request {
public:
    // Unknown fields are refused so that a misspelt optional field is reported instead of silently
    // taking its default. Since this runs before the handler's reads, an unknown field is reported
    // ahead of a missing or mistyped one. The JSON object and the command name are held by
    // reference and must outlive the Request.
    Request(const json& j, std::string_view command, std::string_view fields)
        : j_(j), command_(command) {
        for (auto& [key, value] : j.items()) {
            if (key != "cmd" && !isWordOf(key, fields)) fail("unknown field '" + key + "'");
        }
    }

    const std::string& error() const { return error_; }
    bool has(const std::string& name) const { return j_.contains(name); }
    // Puts the command name in front, as in "frames: missing field 'n'". Errors that come from the
    // game bypass this, so the handlers add the same prefix themselves.
    void fail(std::string message) {
        if (error_.empty()) error_ = std::string(command_) + ": " + std::move(message);
    }

    // Null means the field is absent; a field holding JSON null still gives a pointer, to that
    // null value. With `required` false, absence is no fault. The pointer refers into the
    // command's JSON and lasts only as long as that does.
    const json* raw(const std::string& name, bool required = true) {
        auto it = j_.find(name);
        if (it != j_.end()) return &*it;
        if (required) fail("missing field '" + name + "'");
        return nullptr;
    }

    // On a missing or mistyped field this returns "" as well, so the result alone does not tell a
    // fault from an allowed empty string; error() does.
    std::string text(const std::string& name, bool allowEmpty = false) {
        const json* v = raw(name);
        if (!v) return {};
        if (!v->is_string()) {
            fail("'" + name + "' must be a string, got " + brief(*v));
            return {};
        }
        std::string s = v->get<std::string>();
        if (s.empty() && !allowEmpty) fail("'" + name + "' must not be empty");
        return s;
    }

    // Absence is not a fault, but a field that is present must still be a string, possibly an
    // empty one.
    std::optional<std::string> optionalText(const std::string& name) {
        if (!has(name)) return std::nullopt;
        return text(name, true);
    }

    // Only JSON true and false count; 0, 1 and "true" are faults and read as false.
    bool flag(const std::string& name) {
        const json* v = raw(name);
        if (v && !v->is_boolean()) fail("'" + name + "' must be true or false, got " + brief(*v));
        return v && v->is_boolean() && v->get<bool>();
    }

    // A fault returns `lo`, which is in range, so a caller may narrow the result before it looks
    // at error(). Both ends are allowed values.
    long long whole(const std::string& name, long long lo, long long hi) {
        const json* v = raw(name);
        if (!v) return lo;
        std::optional<long long> w = wholeOf(*v);
        if (!w || *w < lo || *w > hi) {
            fail("'" + name + "' must be a whole number from " + std::to_string(lo) + " to " +
                 std::to_string(hi) + ", got " + brief(*v));
            return lo;
        }
        return *w;
    }

    double number(const std::string& name, double lo, double hi) {
        const json* v = raw(name);
        if (!v) return lo;
        double d = v->is_number() ? v->get<double>() : NAN;
        // Written as a negated range test because a non-number was turned into NAN above: each
        // comparison with it is false, so it fails here along with values out of range.
        if (!(d >= lo && d <= hi)) {
            fail("'" + name + "' must be a number from " + brief(json(lo)) + " to " +
                 brief(json(hi)) + ", got " + brief(*v));
            return lo;
        }
        return d;
    }

    // An absent optional argument leaves the default Arg without a fault; a present one has to
    // convert.
    Arg arg(const std::string& name, bool required) {
        const json* v = raw(name, required);
        Arg a;
        if (v && !argFromJson(*v, a)) {
            fail("'" + name +
                 "' must be null, a bool, a number within float range or a string, got " +
                 brief(*v));
        }
        return a;
    }

    // One of `options` (space-separated); returns its index.
    int choice(const std::string& name, std::string_view options) {
        std::string s = text(name);
        // Stops on an earlier fault of another field too, so index 0 means the first option only
        // while error() is empty.
        if (!error_.empty()) return 0;
        int index = 0;
        // Counts words until one matches: "tap" in "down up tap" gives 2. Callers cast this index
        // to an enum, so the words must stand in the enum's order.
        for (std::string_view rest = options; !rest.empty(); ++index) {
            size_t space = rest.find(' ');
            if (rest.substr(0, space) == s) return index;
            if (space == std::string_view::npos) break;
            rest.remove_prefix(space + 1);
        }
        fail("'" + name + "' must be one of: " + std::string(options) + "; got " + brief(json(s)));
        return 0;
    }

private:
    const json& j_;
    std::string_view command_;
    std::string error_;
};

// Adding zero turns -0 into 0.
Answer vec3(Vec3 v) {
    return Answer::array({v.x + 0.0f, v.y + 0.0f, v.z + 0.0f});
}

// The type travels with the value because a bare JSON number would not show whether it was stored
// as an int or a float.
Answer prefValue(const DriverGame::Pref& p) {
    switch (p.type) {
        case DriverGame::Pref::Type::Int:
            return {{"type", "int"}, {"value", p.intValue}};
        case DriverGame::Pref::Type::Float:
            return {{"type", "float"}, {"value", p.floatValue}};
        case DriverGame::Pref::Type::String:
            return {{"type", "string"}, {"value", p.stringValue}};
    }
    return nullptr;
}

// Runs one checked command against the game.
class Commands {
public:
    // Made for a single command; `finished` belongs to the caller and is how a quit outlasts this
    // object.
    Commands(DriverGame& game, bool& finished) : game_(game), finished_(finished) {}

    // Needs "cmd" to be present and a string, since indexing a const JSON object does not create a
    // missing key; parseCommand() has checked that. Names must match exactly, including case.
    Answer run(const json& j) {
        const std::string name = j["cmd"].get<std::string>();
        for (const Command& c : commands()) {
            if (c.name != name) continue;
            Request r(j, c.name, c.fields);
            return (this->*c.run)(r);
        }
        return refusal("unknown command " + brief(json(name)));
    }

private:
    // One row of the command table: `fields` is the space-separated list that isWordOf() searches,
    // and `run` is the handler, called through a member pointer.
    struct Command {
        std::string_view name;
        std::string_view fields;
        Answer (Commands::*run)(Request&);
    };
    // Declared without a size, so it cannot be looped over inside the class. The commands()
    // function is defined below the table, where the length is known, and hands it out as a span.
    static const Command kCommands[];
    static std::span<const Command> commands();

    Answer framesAnswer(const DriverGame::Frames& f) {
        Answer a = ok();
        a["frame"] = f.frame;
        a["time"] = f.time;
        a["realtime"] = f.realtime;
        endIfQuit(f, a);
        return a;
    }
    // When the application quit while frames ran, the session ends with it: the game's quit is
    // carried out, its save result reported, and the finished flag set. Answers without "quit"
    // mean that it is still running.
    void endIfQuit(const DriverGame::Frames& f, Answer& a) {
        if (!f.quit) return;
        a["quit"] = true;
        a["saved"] = game_.quit();
        finished_ = true;
    }

    // Loading reports its frames through `f`, so a quit during the load ends the session just as
    // one during `frames` does. The scene name in the answer is asked from the game, not echoed
    // from the request.
    Answer load(Request& r) {
        std::string scene = r.text("scene");
        if (!r.error().empty()) return refusal(r.error());
        DriverGame::Frames f;
        if (std::string e = game_.load(scene, f); !e.empty()) return refusal("load: " + e);
        Answer a = ok();
        a["scene"] = game_.sceneName();
        endIfQuit(f, a);
        return a;
    }

    Answer frames(Request& r) {
        long n = static_cast<long>(r.whole("n", 0, DriverProtocol::kMaxFramesPerCommand));
        if (!r.error().empty()) return refusal(r.error());
        return framesAnswer(game_.advance(n));
    }

    // The upper limit is the frame limit of one command expressed in seconds, which is why the
    // frame time is needed before the field can be checked. The time is then converted to whole
    // frames and shares the path of `frames`.
    Answer seconds(Request& r) {
        const double dt = game_.frameTime();
        double s = r.number("s", 0, static_cast<double>(DriverProtocol::kMaxFramesPerCommand) * dt);
        if (!r.error().empty()) return refusal(r.error());
        return framesAnswer(game_.advance(framesCovering(s, game_.frameTime())));
    }

    Answer scene(Request& r) {
        // Needed even though this command reads no field: the Request may already hold a fault for
        // an unknown one.
        if (!r.error().empty()) return refusal(r.error());
        Answer a = ok();
        a["scene"] = game_.sceneName();
        return a;
    }

    Answer click(Request& r) {
        std::string path = r.text("path");
        if (!r.error().empty()) return refusal(r.error());
        if (std::string e = game_.click(path); !e.empty()) return refusal("click: " + e);
        return ok();
    }

    Answer press(Request& r) {
        std::string keyName = r.text("key");
        int action = r.choice("action", "down up tap");
        Key key = keyFromName(keyName);
        // The lookup runs before the fault check, so the test for an empty error keeps a missing
        // key name from being treated as an unknown key.
        if (r.error().empty() && key == Key::None) r.fail("unknown key " + brief(json(keyName)));
        if (!r.error().empty()) return refusal(r.error());
        // Relies on the words "down up tap" following the order of KeyAction: "tap" is index 2,
        // which is KeyAction::Tap.
        game_.key(key, static_cast<DriverGame::KeyAction>(action));
        return ok();
    }

    // The action words follow the order of PointerAction, so "move" is index 2,
    // PointerAction::Move. Keep both lists in step when one changes.
    Answer pointer(Request& r) {
        double x = r.number("x", -kMaxCoordinate, kMaxCoordinate);
        double y = r.number("y", -kMaxCoordinate, kMaxCoordinate);
        int action = r.choice("action", "down up move");
        if (!r.error().empty()) return refusal(r.error());
        game_.pointer({static_cast<float>(x), static_cast<float>(y)},
                      static_cast<DriverGame::PointerAction>(action));
        return ok();
    }

    Answer axis(Request& r) {
        std::string name = r.text("name");
        double value = r.number("value", -kMaxCoordinate, kMaxCoordinate);
        if (!r.error().empty()) return refusal(r.error());
        game_.axis(name, static_cast<float>(value));
        return ok();
    }

    Answer call(Request& r) {
        std::string path = r.text("path");
        std::string component = r.text("component");
        std::string method = r.text("method");
        // The only optional field here; left out, the method is called with a default Arg.
        Arg arg = r.arg("arg", false);
        if (!r.error().empty()) return refusal(r.error());
        std::optional<bool> result;
        if (std::string e = game_.call(path, component, method, arg, result); !e.empty()) {
            return refusal("call: " + e);
        }
        Answer a = ok();
        // Appears only if the call filled in a bool, so a client can tell "returned false" from
        // "returned nothing".
        if (result) a["result"] = *result;
        return a;
    }

    Answer get(Request& r) {
        std::string path = r.text("path");
        std::string component = r.text("component");
        std::string field = r.text("field");
        if (!r.error().empty()) return refusal(r.error());
        Value v;
        if (std::string e = game_.get(path, component, field, v); !e.empty())
            return refusal("get: " + e);
        Answer a = ok();
        a["value"] = Answer(v.json);
        return a;
    }

    Answer set(Request& r) {
        std::string path = r.text("path");
        std::string component = r.text("component");
        std::string field = r.text("field");
        // Taken as raw JSON because its type depends on the component's field, so the game judges
        // it. The pointer is dereferenced only after the fault check, which has returned if the
        // value was missing.
        const json* value = r.raw("value");
        if (!r.error().empty()) return refusal(r.error());
        if (std::string e = game_.set(path, component, field, asValue(*value)); !e.empty()) {
            return refusal("set: " + e);
        }
        return ok();
    }

    Answer object(Request& r) {
        std::string path = r.text("path");
        if (!r.error().empty()) return refusal(r.error());
        DriverGame::Object o;
        if (std::string e = game_.object(path, o); !e.empty()) return refusal("object: " + e);
        Answer a = ok();
        a["name"] = o.name;
        a["tag"] = o.tag;
        a["activeSelf"] = o.activeSelf;
        a["activeInHierarchy"] = o.activeInHierarchy;
        a["position"] = vec3(o.position);
        a["euler"] = vec3(o.euler);
        a["components"] = o.components;
        // Left out of the answer entirely for objects without a rectangle, rather than sent as
        // null or zeros.
        if (o.rect) {
            const auto& [x, y, w, h] = *o.rect;
            a["rect"] = {{"x", x}, {"y", y}, {"w", w}, {"h", h}};
        }
        return a;
    }

    Answer find(Request& r) {
        DriverGame::Find q{r.optionalText("tag"), r.optionalText("name"),
                           r.optionalText("component")};
        // A query without any criterion is refused. An empty string counts as given, and the test
        // is skipped after an earlier fault, as a mistyped field has already explained the
        // refusal.
        if (r.error().empty() && !q.tag && !q.name && !q.component) {
            r.fail("give a 'tag', a 'name' or a 'component'");
        }
        if (!r.error().empty()) return refusal(r.error());
        std::vector<std::string> paths;
        if (std::string e = game_.find(q, paths); !e.empty()) return refusal("find: " + e);
        Answer a = ok();
        a["paths"] = paths;
        return a;
    }

    Answer children(Request& r) {
        // Leaving out the path and giving "" mean the same: list the roots.
        std::string path = r.has("path") ? r.text("path", true) : "";
        if (!r.error().empty()) return refusal(r.error());
        std::vector<std::string> names;
        if (std::string e = game_.children(path, names); !e.empty())
            return refusal("children: " + e);
        Answer a = ok();
        a["names"] = names;
        return a;
    }

    Answer state(Request& r) {
        if (!r.error().empty()) return refusal(r.error());
        Answer fields = Answer::object();
        for (auto& [name, value] : game_.state()) fields[name] = Answer(argToJson(value));
        Answer a = ok();
        a["fields"] = std::move(fields);
        return a;
    }

    Answer setState(Request& r) {
        std::string field = r.text("field");
        Arg value = r.arg("value", true);
        if (!r.error().empty()) return refusal(r.error());
        if (std::string e = game_.setState(field, value); !e.empty())
            return refusal("setState: " + e);
        return ok();
    }

    Answer time(Request& r) {
        if (!r.error().empty()) return refusal(r.error());
        DriverGame::Clock c = game_.clock();
        Answer a = ok();
        a["timeScale"] = c.timeScale;
        a["time"] = c.time;
        a["frame"] = c.frame;
        a["audioPaused"] = c.audioPaused;
        return a;
    }

    // Shared by `prefs` and `prefsDisk`, which differ only in the flag passed to the game. The
    // result is an object keyed by preference name, each entry holding a type and a value.
    Answer prefsFrom(Request& r, bool disk) {
        if (!r.error().empty()) return refusal(r.error());
        Answer values = Answer::object();
        for (const auto& p : game_.prefs(disk)) values[p.key] = prefValue(p);
        Answer a = ok();
        a["values"] = std::move(values);
        return a;
    }
    Answer prefs(Request& r) { return prefsFrom(r, false); }
    Answer prefsDisk(Request& r) { return prefsFrom(r, true); }

    Answer setPref(Request& r) {
        DriverGame::Pref p;
        p.key = r.text("key");
        // Adds up three bools: {"int": 1, "float": 2} gives 2 and a lone key gives 0, and both are
        // refused. The branches below still run after that fault, but the first message is the one
        // kept.
        const int kinds = r.has("int") + r.has("float") + r.has("string");
        if (kinds != 1) r.fail("give exactly one of 'int', 'float' or 'string'");
        if (r.has("int")) {
            p.type = DriverGame::Pref::Type::Int;
            // Held to the range of an int although the field is a long long; the float below is
            // likewise a double held to float range.
            p.intValue = r.whole("int", INT_MIN, INT_MAX);
        } else if (r.has("float")) {
            p.type = DriverGame::Pref::Type::Float;
            p.floatValue = r.number("float", -FLT_MAX, FLT_MAX);
        } else if (r.has("string")) {
            p.type = DriverGame::Pref::Type::String;
            p.stringValue = r.text("string", true);
        }
        if (!r.error().empty()) return refusal(r.error());
        game_.setPref(p);
        return ok();
    }

    // Without "since" the read starts at the beginning. A client that wants only what is new sends
    // back the "next" of its previous answer.
    size_t since(Request& r) {
        return r.has("since") ? static_cast<size_t>(r.whole("since", 0, LLONG_MAX)) : 0;
    }

    Answer log(Request& r) {
        size_t from = since(r);
        if (!r.error().empty()) return refusal(r.error());
        size_t next = 0;
        Answer a = ok();
        // This call also sets `next`, so it must come before the line that puts `next` in the
        // answer.
        a["lines"] = game_.log(from, next);
        a["next"] = next;
        return a;
    }

    Answer ads(Request& r) {
        size_t from = since(r);
        if (!r.error().empty()) return refusal(r.error());
        size_t next = 0;
        Answer list = Answer::array();
        // As with the log, `next` is filled in by this call and is added to the answer only after
        // the loop.
        for (const auto& q : game_.ads(from, next)) {
            list.push_back({{"op", q.op},
                            {"placement", q.placement},
                            {"handle", q.handle},
                            {"frame", q.frame},
                            {"outcome", q.outcome}});
        }
        Answer a = ok();
        a["requests"] = std::move(list);
        a["next"] = next;
        return a;
    }

    Answer adReady(Request& r) {
        int placement = static_cast<int>(r.whole("placement", 0, kMaxPlacement));
        bool ready = r.flag("ready");
        if (!r.error().empty()) return refusal(r.error());
        game_.adReady(placement, ready);
        return ok();
    }

    Answer adFinish(Request& r) {
        bool completed = r.flag("completed");
        if (!r.error().empty()) return refusal(r.error());
        if (std::string e = game_.adFinish(completed); !e.empty()) return refusal("adFinish: " + e);
        return ok();
    }

    Answer urls(Request& r) {
        if (!r.error().empty()) return refusal(r.error());
        Answer a = ok();
        a["urls"] = game_.urls();
        return a;
    }

    // The flag is set only after the game's quit has returned, and the answer is still built and
    // sent back, so the client learns whether the store was saved.
    Answer quit(Request& r) {
        if (!r.error().empty()) return refusal(r.error());
        Answer a = ok();
        a["saved"] = game_.quit();
        finished_ = true;
        return a;
    }

    Answer screenshot(Request& r) {
        std::string file = r.text("file");
        if (!r.error().empty()) return refusal(r.error());
        if (std::string e = game_.screenshot(file); !e.empty()) return refusal("screenshot: " + e);
        return ok();
    }

    DriverGame& game_;
    bool& finished_;
};

// Adding a command takes a handler and a row here. The second column must name each field the
// handler reads, optional ones included, because the Request refuses whatever is not listed before
// the handler runs.
const Commands::Command Commands::kCommands[] = {
    {"load", "scene", &Commands::load},
    {"frames", "n", &Commands::frames},
    {"seconds", "s", &Commands::seconds},
    {"scene", "", &Commands::scene},
    {"click", "path", &Commands::click},
    {"press", "key action", &Commands::press},
    {"pointer", "x y action", &Commands::pointer},
    {"axis", "name value", &Commands::axis},
    {"call", "path component method arg", &Commands::call},
    {"get", "path component field", &Commands::get},
    {"set", "path component field value", &Commands::set},
    {"object", "path", &Commands::object},
    {"find", "tag name component", &Commands::find},
    {"children", "path", &Commands::children},
    {"state", "", &Commands::state},
    {"setState", "field value", &Commands::setState},
    {"time", "", &Commands::time},
    {"prefs", "", &Commands::prefs},
    {"prefsDisk", "", &Commands::prefsDisk},
    {"setPref", "key int float string", &Commands::setPref},
    {"log", "since", &Commands::log},
    {"ads", "since", &Commands::ads},
    {"adReady", "placement ready", &Commands::adReady},
    {"adFinish", "completed", &Commands::adFinish},
    {"urls", "", &Commands::urls},
    {"quit", "", &Commands::quit},
    {"screenshot", "file", &Commands::screenshot},
};

std::span<const Commands::Command> Commands::commands() {
    return kCommands;
}

// Success is told by `error` staying empty; the null returned with an error carries no meaning.
// The checks on the raw text come first, so an oversized or deeply nested line is turned down
// before any JSON tree is built.
json parseCommand(std::string_view line, std::string& error) {
    if (line.size() > DriverProtocol::kMaxLineBytes) {
        error =
            "a line may hold at most " + std::to_string(DriverProtocol::kMaxLineBytes) + " bytes";
        return nullptr;
    }
    // Carriage return counts as blank, so an empty line ending in CR LF is recognised too.
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) {
        error = "an empty line is not a command";
        return nullptr;
    }
    if (SceneLoader::nestingDepth(line) > DriverProtocol::kMaxDepth) {
        error = "a command may nest at most " + std::to_string(DriverProtocol::kMaxDepth) +
                " levels deep";
        return nullptr;
    }
    json j;
    try {
        j = json::parse(line);
    } catch (const json::parse_error& e) {
        error = "malformed JSON at byte " + std::to_string(e.byte);
        return nullptr;
    }
    if (!j.is_object()) {
        error = "a command is a JSON object, got " + brief(j);
        return nullptr;
    }
    auto cmd = j.find("cmd");
    // Commands::run() depends on this check when it reads "cmd" without testing it again.
    if (cmd == j.end() || !cmd->is_string()) {
        error = "a command needs \"cmd\": the command's name as a string";
        return nullptr;
    }
    return j;
}

// Expects an answer begun by ok() or refusal(): "ok" has to be there, and "error" whenever "ok" is
// false. Refusals are logged as well as returned, so the program's log shows which input line
// failed.
std::string answerLine(const Answer& answer, long lineNumber) {
    if (!answer["ok"].get<bool>()) {
        Log::warning("driver: line " + std::to_string(lineNumber) + ": " +
                     answer["error"].get<std::string>());
    }
    return dump(answer);
}

}  // namespace

std::string DriverProtocol::handle(std::string_view line) {
    // Counted before anything can fail, so refused and malformed lines have numbers too and the
    // log matches the client's input.
    ++lineNumber_;
    Answer answer;
    try {
        std::string error;
        json command = parseCommand(line, error);
        // The handlers run inside the try block, so an exception from the game is answered as
        // well. Whatever a handler had done before throwing stays done; only the answer is
        // replaced.
        answer = error.empty() ? Commands(game_, finished_).run(command) : refusal(error);
    } catch (const std::exception& e) {
        // A fault of ours or of the game's code: the session goes on.
        answer = refusal(std::string("internal error: ") + e.what());
    }
    return answerLine(answer, lineNumber_);
}

// Answers for an overlong line without needing its text, in the same words parseCommand() uses. It
// counts the line like handle() does, which keeps the numbers of later lines right.
std::string DriverProtocol::tooLong() {
    ++lineNumber_;
    return answerLine(
        refusal("a line may hold at most " + std::to_string(kMaxLineBytes) + " bytes"),
        lineNumber_);
}

}  // namespace mud
