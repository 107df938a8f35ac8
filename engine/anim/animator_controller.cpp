/*
 * Turns a controller's JSON into states, motions and transitions that refer to each other by
 * index, and turns them back into JSON by name. Text goes through parse() and field values through
 * FieldCodec::read(); both end in readController(), which runs a Reader over the tree and hands
 * over a result only if the whole tree passed. The Reader checks as it fills, so length(), the
 * lookups and the writer can rely on sorted keys, unique names and indices that are in range. A
 * field may hold the controller itself or the path of a file, and write() gives back whichever
 * form it came from.
 */
#include "engine/anim/animator_controller.h"

#include <algorithm>
#include <initializer_list>

#include "engine/core/json_value.h"
#include "engine/core/scene_loader.h"
#include "engine/core/scene_manager.h"

namespace mud {

using nlohmann::json;

// Seconds that one pass of the motion takes. A clip lasts until the latest last key of its three
// curves: position keys ending at 1.0 and euler keys ending at 2.5 give 2.5. A spin has no end of
// its own and reports 0, as does a state without a motion.
float AnimatorMotion::length() const {
    switch (kind) {
        case Kind::Clip: {
            float end = 0;
            for (const auto* keys : {&position, &euler, &scale}) {
                // back() is the latest key only because curve() insists on rising times. Keys
                // added by other code must keep that order. An empty curve has no back() and is
                // skipped.
                if (!keys->empty()) end = std::max(end, keys->back().time);
            }
            return end;
        }
        case Kind::Pose:
            return duration;
        case Kind::Spin:
        case Kind::None:
            return 0;
    }
    return 0;
}

// The index of the first state with this exact name, or -1. The Reader calls it on the half-filled
// controller, both to spot a repeated name and to resolve names, so it sees just the states read
// so far.
int AnimatorController::findState(std::string_view name) const {
    for (size_t i = 0; i < states.size(); ++i) {
        if (states[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

int AnimatorController::findParameter(std::string_view name) const {
    for (size_t i = 0; i < parameters.size(); ++i) {
        if (parameters[i] == name) return static_cast<int>(i);
    }
    return -1;
}

namespace {

// Reads the JSON form; the first fault is kept with the path to the value that caused it.
struct Reader {
    // Where the first fault was, as a path, and what it was, for example
    // "states[2].clip.position[1]: expected [time, [x, y, z]]". It stays empty while all is well.
    std::string error;

    // Returns false in every case, so a check can report and leave in one statement. Callers up
    // the chain just pass the false on; a later call cannot overwrite the more exact message of
    // the first.
    bool fail(const std::string& where, const std::string& what) {
        if (error.empty()) error = where.empty() ? what : where + ": " + what;
        return false;
    }

    // Also the type check for the object: callers use contains() and [] on it only after this has
    // passed. Refusing unknown keys makes a misspelt optional key an error instead of a silently
    // used default.
    bool keys(const json& j, const std::string& where, std::initializer_list<const char*> allowed) {
        if (!j.is_object()) return fail(where, "expected an object");
        for (const auto& item : j.items()) {
            // A named copy: clang 14 cannot capture a structured binding in a lambda.
            const std::string& k = item.key();
            if (std::none_of(allowed.begin(), allowed.end(),
                             [&](const char* a) { return k == a; })) {
                return fail(where, "unknown key '" + k + "'");
            }
        }
        return true;
    }

    bool vec3(const json& j, const std::string& where, Vec3& out) {
        if (!j.is_array() || j.size() != 3 ||
            !std::all_of(j.begin(), j.end(), [](const json& e) { return e.is_number(); })) {
            return fail(where, "expected [x, y, z]");
        }
        // Written only after all three elements proved to be numbers, so on a fault the caller's
        // vector keeps its old value.
        out = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
        return true;
    }

    bool number(const json& j, const std::string& where, float& out) {
        if (!j.is_number()) return fail(where, "expected a number");
        out = j.get<float>();
        return true;
    }

    bool boolean(const json& j, const std::string& where, bool& out) {
        if (!j.is_boolean()) return fail(where, "expected true or false");
        out = j.get<bool>();
        return true;
    }

    bool text(const json& j, const std::string& where, std::string& out) {
        if (!j.is_string()) return fail(where, "expected a string");
        out = j.get<std::string>();
        return true;
    }

    // Appends to out, which has to come in empty, since the time check compares against its last
    // key. An empty list is refused, so after a successful read an empty curve means that the key
    // was absent.
    bool curve(const json& j, const std::string& where, std::vector<Keyframe>& out) {
        if (!j.is_array() || j.empty())
            return fail(where, "expected keys [[time, [x, y, z]], ...]");
        for (size_t i = 0; i < j.size(); ++i) {
            const std::string at = where + "[" + std::to_string(i) + "]";
            const json& k = j[i];
            Keyframe key;
            if (!k.is_array() || k.size() != 2) return fail(at, "expected [time, [x, y, z]]");
            if (!number(k[0], at, key.time) || !vec3(k[1], at, key.value)) return false;
            if (key.time < 0) return fail(at, "a key's time is not negative");
            // Equal times are refused too, so two neighbouring keys always have a positive time
            // between them: 0, 0.5, 0.5 fails at index 2. The first key may lie later than 0.
            if (!out.empty() && key.time <= out.back().time) {
                return fail(at, "keys go forward in time");
            }
            out.push_back(key);
        }
        return true;
    }

    // Reads whichever of clip, spin and pose the state has into m. Having none is accepted and
    // leaves m as it was default-made. Optional keys that are absent keep the defaults of
    // AnimatorMotion.
    bool motion(const json& s, const std::string& where, AnimatorMotion& m) {
        int kinds = 0;
        if (s.contains("clip")) {
            ++kinds;
            const json& c = s["clip"];
            const std::string at = where + ".clip";
            if (!keys(c, at, {"loop", "position", "euler", "scale"})) return false;
            m.kind = AnimatorMotion::Kind::Clip;
            if (c.contains("loop") && !boolean(c["loop"], at + ".loop", m.loop)) return false;
            if (c.contains("position") && !curve(c["position"], at + ".position", m.position)) {
                return false;
            }
            if (c.contains("euler") && !curve(c["euler"], at + ".euler", m.euler)) return false;
            if (c.contains("scale") && !curve(c["scale"], at + ".scale", m.scale)) return false;
            // An empty clip object, or one with nothing but "loop", ends here.
            if (m.position.empty() && m.euler.empty() && m.scale.empty()) {
                return fail(at, "a clip needs position, euler or scale keys");
            }
            // A single key at time 0 gives a length of 0, which leaves nothing to repeat. The same
            // clip without looping is accepted. The curves must be read before this, as length()
            // works from them.
            if (m.loop && m.length() <= 0) return fail(at, "a looping clip needs a length");
        }
        if (s.contains("spin")) {
            ++kinds;
            const json& c = s["spin"];
            const std::string at = where + ".spin";
            if (!keys(c, at, {"axis", "speed"})) return false;
            m.kind = AnimatorMotion::Kind::Spin;
            if (c.contains("axis") && !vec3(c["axis"], at + ".axis", m.axis)) return false;
            // The bound is on the squared length, so axes shorter than about 0.000001 are refused
            // before normalized() would divide by almost nothing. It checks the default axis as
            // well when none is given.
            if (m.axis.sqrLength() < 1e-12f) return fail(at + ".axis", "the axis has no length");
            // With a unit axis the speed alone sets the rate: [0, 2, 0] is stored as [0, 1, 0] and
            // turns no faster.
            m.axis = m.axis.normalized();
            if (!c.contains("speed")) return fail(at, "a spin needs a speed in degrees per second");
            if (!number(c["speed"], at + ".speed", m.degreesPerSecond)) return false;
        }
        if (s.contains("pose")) {
            ++kinds;
            const json& c = s["pose"];
            const std::string at = where + ".pose";
            if (!keys(c, at, {"position", "euler", "scale", "duration"})) return false;
            m.kind = AnimatorMotion::Kind::Pose;
            // The pose parts are optional values, so each is read into v first and assigned only
            // if present. A part left out stays unset, which is different from a part given as [0,
            // 0, 0].
            Vec3 v;
            if (c.contains("position")) {
                if (!vec3(c["position"], at + ".position", v)) return false;
                m.posePosition = v;
            }
            if (c.contains("euler")) {
                if (!vec3(c["euler"], at + ".euler", v)) return false;
                m.poseEuler = v;
            }
            if (c.contains("scale")) {
                if (!vec3(c["scale"], at + ".scale", v)) return false;
                m.poseScale = v;
            }
            if (c.contains("duration") && !number(c["duration"], at + ".duration", m.duration)) {
                return false;
            }
            if (m.duration < 0) return fail(at + ".duration", "a duration is not negative");
        }
        // Counted across the three blocks and checked last, so a fault inside one of them is
        // reported in preference to there being two.
        if (kinds > 1) return fail(where, "a state has one of clip, spin or pose");
        return true;
    }

    // Reads the sections in the order they depend on each other, whatever their order in the text:
    // transitions and the default need the states, and transitions need the parameters. It appends
    // to out, so out has to be a fresh controller.
    bool controller(const json& j, AnimatorController& out) {
        if (!keys(j, "", {"parameters", "states", "default", "transitions"})) return false;

        if (j.contains("parameters")) {
            const json& p = j["parameters"];
            // The short form, a list of names, starts each parameter at false. In both forms
            // parameters and defaults grow together, so one index serves both.
            if (p.is_array()) {
                for (size_t i = 0; i < p.size(); ++i) {
                    std::string name;
                    if (!text(p[i], "parameters[" + std::to_string(i) + "]", name)) return false;
                    out.parameters.push_back(name);
                    out.defaults.push_back(false);
                }
            } else if (p.is_object()) {
                // The json object keeps its keys sorted, so parameters get their indices in name
                // order and not in file order.
                for (auto& [name, v] : p.items()) {
                    bool value = false;
                    if (!boolean(v, "parameters." + name, value)) return false;
                    out.parameters.push_back(name);
                    out.defaults.push_back(value);
                }
            } else {
                return fail("parameters", "expected [names] or {name: default}");
            }
            for (size_t i = 0; i < out.parameters.size(); ++i) {
                // The lookup finds the first holder of a name, so a repeat finds an index other
                // than its own: in ["a", "b", "a"] the entry at 2 finds 0.
                if (out.findParameter(out.parameters[i]) != static_cast<int>(i)) {
                    return fail("parameters", "'" + out.parameters[i] + "' is named twice");
                }
            }
        }

        if (!j.contains("states") || !j["states"].is_array() || j["states"].empty()) {
            return fail("states", "expected a list of at least one state");
        }
        const json& states = j["states"];
        for (size_t i = 0; i < states.size(); ++i) {
            const std::string at = "states[" + std::to_string(i) + "]";
            const json& s = states[i];
            if (!keys(s, at, {"name", "target", "clip", "spin", "pose"})) return false;
            AnimatorState state;
            if (!s.contains("name")) return fail(at, "a state needs a name");
            if (!text(s["name"], at + ".name", state.name)) return false;
            // Checked before the state is added; afterwards it would find itself.
            if (out.findState(state.name) >= 0) {
                return fail(at + ".name", "'" + state.name + "' is named twice");
            }
            if (s.contains("target") && !text(s["target"], at + ".target", state.target)) {
                return false;
            }
            if (!motion(s, at, state.motion)) return false;
            out.states.push_back(std::move(state));
        }

        // Without this key defaultState keeps the value that a new controller has.
        if (j.contains("default")) {
            std::string name;
            if (!text(j["default"], "default", name)) return false;
            out.defaultState = out.findState(name);
            if (out.defaultState < 0) return fail("default", "no state named '" + name + "'");
        }

        if (j.contains("transitions")) {
            const json& ts = j["transitions"];
            if (!ts.is_array()) return fail("transitions", "expected a list");
            for (size_t i = 0; i < ts.size(); ++i) {
                const std::string at = "transitions[" + std::to_string(i) + "]";
                const json& t = ts[i];
                if (!keys(t, at, {"from", "to", "when", "is"})) return false;
                AnimatorTransition tr;
                std::string name;
                if (t.contains("from")) {
                    if (!text(t["from"], at + ".from", name)) return false;
                    // "Any" is taken as the wildcard before the states are searched. Like a
                    // missing "from", it leaves tr.from at its default, which the checks below
                    // treat as any state when negative.
                    if (name != "Any") {
                        tr.from = out.findState(name);
                        if (tr.from < 0) return fail(at + ".from", "no state named '" + name + "'");
                    }
                }
                if (!t.contains("to")) return fail(at, "a transition needs 'to'");
                if (!text(t["to"], at + ".to", name)) return false;
                tr.to = out.findState(name);
                if (tr.to < 0) return fail(at + ".to", "no state named '" + name + "'");
                // A negative tr.from never equals tr.to here, so a transition from any state may
                // name any target.
                if (tr.to == tr.from) return fail(at, "a transition leads to another state");
                if (t.contains("when")) {
                    if (!text(t["when"], at + ".when", name)) return false;
                    tr.parameter = out.findParameter(name);
                    if (tr.parameter < 0)
                        return fail(at + ".when", "no parameter named '" + name + "'");
                    if (t.contains("is") && !boolean(t["is"], at + ".is", tr.value)) return false;
                } else if (t.contains("is")) {
                    // A value to compare with means nothing without a parameter, so it is refused
                    // rather than ignored.
                    return fail(at + ".is", "'is' goes with 'when'");
                } else if (tr.from < 0) {
                    // Such a transition would have neither a source state nor a condition to hold
                    // it back. From a named state, leaving out "when" is allowed.
                    return fail(at, "a transition from any state needs 'when'");
                }
                out.transitions.push_back(tr);
            }
        }
        return true;
    }
};

// The inverse of curve(): a key at 0.5 with value 1, 2, 3 becomes [0.5, [1, 2, 3]].
json curveToJson(const std::vector<Keyframe>& keys) {
    json out = json::array();
    for (const Keyframe& k : keys) out.push_back({k.time, {k.value.x, k.value.y, k.value.z}});
    return out;
}

json vecToJson(Vec3 v) {
    return {v.x, v.y, v.z};
}

// Writes a form that the Reader accepts for a controller it has read. Indices become names again,
// so they survive a change of parameter order on the way. It indexes states and parameters
// unchecked, so the indices in c must be in range.
json controllerToJson(const AnimatorController& c) {
    json j;
    json params = json::object();
    // The object form is used even if every default is false, because the list form cannot carry a
    // true one.
    for (size_t i = 0; i < c.parameters.size(); ++i) params[c.parameters[i]] = bool(c.defaults[i]);
    j["parameters"] = params;
    json states = json::array();
    for (const AnimatorState& s : c.states) {
        json st{{"name", s.name}};
        if (!s.target.empty()) st["target"] = s.target;
        const AnimatorMotion& m = s.motion;
        switch (m.kind) {
            case AnimatorMotion::Kind::Clip: {
                json clip{{"loop", m.loop}};
                if (!m.position.empty()) clip["position"] = curveToJson(m.position);
                if (!m.euler.empty()) clip["euler"] = curveToJson(m.euler);
                if (!m.scale.empty()) clip["scale"] = curveToJson(m.scale);
                st["clip"] = clip;
                break;
            }
            case AnimatorMotion::Kind::Spin:
                st["spin"] = {{"axis", vecToJson(m.axis)}, {"speed", m.degreesPerSecond}};
                break;
            case AnimatorMotion::Kind::Pose: {
                json pose{{"duration", m.duration}};
                // Unset parts are left out, so they read back as unset and not as zero.
                if (m.posePosition) pose["position"] = vecToJson(*m.posePosition);
                if (m.poseEuler) pose["euler"] = vecToJson(*m.poseEuler);
                if (m.poseScale) pose["scale"] = vecToJson(*m.poseScale);
                st["pose"] = pose;
                break;
            }
            case AnimatorMotion::Kind::None:
                break;
        }
        states.push_back(st);
    }
    j["states"] = states;
    // With no states there is no element for defaultState to point at.
    if (!c.states.empty()) j["default"] = c.states[c.defaultState].name;
    json transitions = json::array();
    for (const AnimatorTransition& t : c.transitions) {
        json tr{{"to", c.states[t.to].name}};
        // Leaving "from" out is how any state is written; the Reader takes its absence the same
        // way.
        if (t.from >= 0) tr["from"] = c.states[t.from].name;
        if (t.parameter >= 0) {
            tr["when"] = c.parameters[t.parameter];
            // Written only along with "when", since the Reader refuses "is" on its own.
            tr["is"] = t.value;
        }
        transitions.push_back(tr);
    }
    j["transitions"] = transitions;
    return j;
}

// Reads into a new controller and moves it over only on success, so a fault leaves out untouched.
// It also gives the appending Reader empty lists; reading over old states would report their names
// as repeated. error is set only on failure.
bool readController(const json& j, AnimatorController& out, std::string& error) {
    Reader r;
    AnimatorController c;
    if (!r.controller(j, c)) {
        error = r.error;
        return false;
    }
    out = std::move(c);
    return true;
}

}  // namespace

std::optional<AnimatorController> AnimatorController::parse(std::string_view text,
                                                            std::string& error) {
    // Measured on the raw text, so that input nested too deeply is turned away before a tree is
    // built from it.
    if (SceneLoader::nestingDepth(text) > SceneLoader::kMaxJsonDepth) {
        error = SceneLoader::tooDeep();
        return std::nullopt;
    }
    // The arguments mean no callback, no exceptions and comments allowed. Malformed text therefore
    // comes back as a discarded value, which has to be tested before use.
    json j = json::parse(text, nullptr, false, true);
    if (j.is_discarded()) {
        error = "malformed JSON";
        return std::nullopt;
    }
    AnimatorController c;
    if (!readController(j, c, error)) return std::nullopt;
    return c;
}

bool FieldCodec<AnimatorController>::read(const Value& v, AnimatorController& out,
                                          ReadContext& cx) {
    std::string error;
    if (v.json.is_string()) {
        // A file under content/, so one controller serves every barrier of a level.
        const std::string file = v.json.get<std::string>();
        std::string text;
        // The path comes from the field's data, so it is checked before it is joined to the
        // content folder and opened.
        if (!SceneLoader::insideContent(file)) {
            codec::fail(cx, "controller file '" + file + "' is outside the content folder");
            return false;
        }
        if (!SceneLoader::readFile(SceneManager::contentDir() + "/" + file, text)) {
            codec::fail(cx, "controller file '" + file + "' not found");
            return false;
        }
        std::optional<AnimatorController> c = AnimatorController::parse(text, error);
        if (!c) {
            // The Reader's paths start at the root of the controller, so the file name is put in
            // front to show which file they belong to.
            codec::fail(cx, file + ": " + error);
            return false;
        }
        // parse() knows only the text, so the path is recorded here. It is what makes write() put
        // out the path again.
        c->file = file;
        out = std::move(*c);
        return true;
    }
    // Anything but a string is read in place, and a value that is not an object fails in the
    // Reader. The controller moved into out is new, so a path held there earlier does not linger.
    if (!readController(v.json, out, error)) {
        codec::fail(cx, error);
        return false;
    }
    return true;
}

// For a controller with a path only that path is written: changes made to it in memory go neither
// into the value nor into the file. Clear file to have the contents written out.
void FieldCodec<AnimatorController>::write(Value& v, const AnimatorController& x) {
    v.json = x.file.empty() ? controllerToJson(x) : json(x.file);
}

}  // namespace mud
