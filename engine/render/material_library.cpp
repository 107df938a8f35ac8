/*
 * Keeps the named materials, skyboxes and cube maps, starting from built-in ones and overlaying
 * those of a JSON file. The lookups that fall back to a default load the content folder's
 * materials.json on first use, then search the lists by name. load() parses the whole file into
 * temporary lists and defines them only when every entry is good. Unknown names are logged once
 * each and drawn with a fallback, which relies on the first element of the material and skybox
 * lists staying in place.
 */
#include "engine/render/material_library.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

#include "engine/core/log.h"
#include "engine/core/scene_loader.h"
#include "engine/core/scene_manager.h"

namespace mud {
namespace {

using json = nlohmann::json;

const std::pair<std::string_view, Material::Pattern> kPatterns[] = {
    {"none", Material::Pattern::None},       {"checker", Material::Pattern::Checker},
    {"noise", Material::Pattern::Noise},     {"stripes", Material::Pattern::Stripes},
    {"windows", Material::Pattern::Windows}, {"asphalt", Material::Pattern::Asphalt},
    {"mud", Material::Pattern::Mud},         {"grass", Material::Pattern::Grass},
    {"bark", Material::Pattern::Bark}};

const std::pair<std::string_view, Skybox::Look> kLooks[] = {
    {"day", Skybox::Look::Day}, {"evening", Skybox::Look::Evening}, {"night", Skybox::Look::Night}};

// -1 marks a character that is not a hex digit; readColor() tests for it before using the value.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// [r, g, b], [r, g, b, a] in 0..1, or "#rrggbb".
bool readColor(const json& v, Color& out) {
    if (v.is_string()) {
        const std::string& s = v.get_ref<const std::string&>();
        if (s.size() != 7 || s[0] != '#') return false;
        float c[3];
        for (int i = 0; i < 3; ++i) {
            // Digit pairs start at 1, 3 and 5, after the '#'. In "#ff8000" the middle pair gives 8
            // * 16 + 0 = 128, and 128 / 255 is about 0.5.
            int hi = hexDigit(s[1 + 2 * i]), lo = hexDigit(s[2 + 2 * i]);
            if (hi < 0 || lo < 0) return false;
            c[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
        }
        out = {c[0], c[1], c[2], 1};
        return true;
    }
    if (!v.is_array() || v.size() < 3 || v.size() > 4) return false;
    // Every element is checked before any is read, because get<float>() throws on a string or an
    // object. The range is not checked, so values above 1 pass through.
    for (const auto& x : v) {
        if (!x.is_number()) return false;
    }
    out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(),
           v.size() == 4 ? v[3].get<float>() : 1.0f};
    return true;
}

// Matches the whole name, case included. out is written only on a match, so a bad name leaves the
// default standing.
template <class E, size_t N>
bool readName(const json& v, const std::pair<std::string_view, E> (&table)[N], E& out) {
    if (!v.is_string()) return false;
    for (auto& [n, e] : table) {
        if (n == v.get_ref<const std::string&>()) {
            out = e;
            return true;
        }
    }
    return false;
}

// Fields the JSON leaves out keep the defaults of Material. On failure m may be half filled, and
// error holds the end of a sentence that load() begins with the path, section and name.
bool readMaterial(const std::string& name, const json& v, Material& m, std::string& error) {
    m.name = name;
    if (!v.is_object()) {
        error = "is not an object";
        return false;
    }
    for (auto& [key, x] : v.items()) {
        bool ok = true;
        // In the number and boolean branches the assignment runs only once the type fits, and the
        // comma makes the result true even when the value read is 0 or false.
        if (key == "color")
            ok = readColor(x, m.color);
        else if (key == "pattern")
            ok = readName(x, kPatterns, m.pattern);
        else if (key == "patternColor")
            ok = readColor(x, m.patternColor);
        else if (key == "patternScale")
            ok = x.is_number() && (m.patternScale = x.get<float>(), true);
        else if (key == "emission")
            ok = readColor(x, m.emission);
        else if (key == "flatShaded")
            ok = x.is_boolean() && (m.flatShaded = x.get<bool>(), true);
        else if (key == "unlit")
            ok = x.is_boolean() && (m.unlit = x.get<bool>(), true);
        else if (key == "reflectivity")
            ok = x.is_number() && (m.reflectivity = x.get<float>(), true);
        else {
            // An unknown key is an error, not skipped, so a misspelt field shows up instead of
            // quietly leaving its default.
            error = "has an unknown field '" + key + "'";
            return false;
        }
        if (!ok) {
            error = "has a bad value for '" + key + "'";
            return false;
        }
    }
    return true;
}

bool readSkybox(const std::string& name, const json& v, Skybox& s, std::string& error) {
    s.name = name;
    if (!v.is_object()) {
        error = "is not an object";
        return false;
    }
    for (auto& [key, x] : v.items()) {
        bool ok = true;
        if (key == "look")
            ok = readName(x, kLooks, s.look);
        else if (key == "zenith")
            ok = readColor(x, s.zenith);
        else if (key == "horizon")
            ok = readColor(x, s.horizon);
        else if (key == "ground")
            ok = readColor(x, s.ground);
        else {
            error = "has an unknown field '" + key + "'";
            return false;
        }
        if (!ok) {
            error = "has a bad value for '" + key + "'";
            return false;
        }
    }
    return true;
}

// A known name is replaced where it stands, so its index stays the same, and indices handed out by
// materialIndex() now mean the new definition.
template <class T>
void upsert(std::vector<T>& list, T item) {
    for (auto& x : list) {
        if (x.name == item.name) {
            x = std::move(item);
            return;
        }
    }
    list.push_back(std::move(item));
}

// The pointer leads into the vector and is good only until the list grows or is cleared.
template <class T>
const T* findByName(const std::vector<T>& list, std::string_view name) {
    for (const auto& x : list) {
        if (x.name == name) return &x;
    }
    return nullptr;
}

}  // namespace

MaterialLibrary& MaterialLibrary::get() {
    static MaterialLibrary library;
    return library;
}

MaterialLibrary::MaterialLibrary() {
    reset();
}

// The order of the pushes matters: "default" must be material 0 and "sky_day" skybox 0, as lookups
// fall back to those positions. Clearing loaded_ makes the next lookup read the file again, and
// clearing reported_ lets unknown names be logged anew.
void MaterialLibrary::reset() {
    materials_.clear();
    skyboxes_.clear();
    cubeMaps_.clear();
    reported_.clear();
    Material fallback;
    fallback.name = "default";
    materials_.push_back(fallback);
    skyboxes_.push_back({"sky_day",
                         Skybox::Look::Day,
                         {0.30f, 0.55f, 0.88f, 1},
                         {0.78f, 0.87f, 0.95f, 1},
                         {0.45f, 0.47f, 0.42f, 1}});
    skyboxes_.push_back({"sky_evening",
                         Skybox::Look::Evening,
                         {0.25f, 0.30f, 0.52f, 1},
                         {0.98f, 0.62f, 0.38f, 1},
                         {0.30f, 0.22f, 0.20f, 1}});
    skyboxes_.push_back({"sky_night",
                         Skybox::Look::Night,
                         {0.01f, 0.02f, 0.07f, 1},
                         {0.06f, 0.09f, 0.20f, 1},
                         {0.02f, 0.03f, 0.06f, 1}});
    cubeMaps_.push_back({"cube_day", {0.85f, 0.92f, 1.0f, 1}});
    cubeMaps_.push_back({"cube_evening", {1.0f, 0.70f, 0.45f, 1}});
    cubeMaps_.push_back({"cube_night", {0.30f, 0.38f, 0.65f, 1}});
    loaded_ = false;
}

std::string MaterialLibrary::load(const std::string& path) {
    // Set before anything can fail, so a missing or broken file is tried once and not again at
    // every lookup.
    loaded_ = true;
    std::string text;
    if (!SceneLoader::readFile(path, text)) return path + ": cannot be read";
    // Nesting is measured on the raw text, before the parser builds a tree from it.
    if (SceneLoader::nestingDepth(text) > SceneLoader::kMaxJsonDepth) {
        return path + ": " + SceneLoader::tooDeep();
    }
    // The flags turn exceptions off and allow comments in the file; a syntax error comes back as a
    // discarded value, tested next.
    json doc = json::parse(text, nullptr, false, true);
    if (doc.is_discarded() || !doc.is_object()) return path + ": is not a JSON object";
    // Results are gathered here first, so an error in the last entry leaves the library as it was
    // before the call.
    std::vector<Material> materials;
    std::vector<Skybox> skyboxes;
    std::vector<CubeMap> cubeMaps;
    for (auto& [section, entries] : doc.items()) {
        if (section != "materials" && section != "skyboxes" && section != "cubemaps") {
            return path + ": unknown section '" + section + "'";
        }
        if (!entries.is_object()) return path + ": '" + section + "' is not an object";
        for (auto& [name, v] : entries.items()) {
            std::string error;
            bool ok = true;
            if (section == "materials") {
                Material m;
                ok = readMaterial(name, v, m, error);
                materials.push_back(m);
            } else if (section == "skyboxes") {
                Skybox s;
                ok = readSkybox(name, v, s, error);
                skyboxes.push_back(s);
            } else {
                CubeMap c{name, {}};
                // The order matters: v["tint"] is reached only when v is an object that has the
                // key, since operator[] throws on other types such as arrays. The size test turns
                // away any further key.
                ok = v.is_object() && v.size() == 1 && v.contains("tint") &&
                     readColor(v["tint"], c.tint);
                if (!ok) error = "needs exactly a 'tint' colour";
                cubeMaps.push_back(c);
            }
            if (!ok) return path + ": " + section + " '" + name + "' " + error;
        }
    }
    // An entry named like a built-in one replaces it, so a file can restyle "sky_day" without
    // moving it from the front.
    for (auto& m : materials) define(std::move(m));
    for (auto& s : skyboxes) define(std::move(s));
    for (auto& c : cubeMaps) define(std::move(c));
    return {};
}

// Any earlier load(), even of another path or a failed one, counts as loaded. On an error the
// lookups carry on with what is already defined.
void MaterialLibrary::ensureLoaded() {
    if (loaded_) return;
    std::string error = load(SceneManager::contentDir() + "/materials.json");
    if (!error.empty()) Log::error("render: " + error);
}

// An empty name means the default as well. It is stored in slot 0 with its name set back to
// "default", which keeps index 0 the fallback for materialIndex().
void MaterialLibrary::define(Material m) {
    if (m.name.empty() || m.name == "default") {
        materials_[0] = std::move(m);
        materials_[0].name = "default";
        return;
    }
    upsert(materials_, std::move(m));
}

void MaterialLibrary::define(Skybox s) {
    upsert(skyboxes_, std::move(s));
}
void MaterialLibrary::define(CubeMap c) {
    upsert(cubeMaps_, std::move(c));
}

// Does not trigger loading, so before the first load it knows only the built-in material and those
// defined by hand.
bool MaterialLibrary::hasMaterial(std::string_view name) const {
    return findByName(materials_, name) != nullptr;
}

// Checked against the materials file of the content being checked, not against what this
// process happens to have loaded; a content folder without one leaves its looks unchecked.
void MaterialLibrary::checkMaterialName(std::string_view field, std::string_view name,
                                        std::vector<std::string>& faults) {
    // One result per content folder, kept for the life of the process, so later edits to the file
    // go unseen. An empty optional means no usable materials section was found; std::less<> lets
    // the set be searched by string_view without building a string.
    static std::map<std::string, std::optional<std::set<std::string, std::less<>>>> namesByDir;
    const std::string dir = SceneManager::contentDir();
    auto [at, added] = namesByDir.try_emplace(dir);
    if (added) {
        std::string text;
        const bool read = SceneLoader::readFile(dir + "/materials.json", text) &&
                          SceneLoader::nestingDepth(text) <= SceneLoader::kMaxJsonDepth;
        const json doc = read ? json::parse(text, nullptr, false, true) : json();
        // Only the names are collected; whether the entries themselves are valid is left to
        // load().
        if (doc.is_object() && doc.contains("materials") && doc["materials"].is_object()) {
            at->second.emplace();
            for (const auto& [n, v] : doc["materials"].items()) at->second->insert(n);
        }
    }
    // Empty and "default" are accepted without being listed, matching materialIndex(), which
    // resolves both to a material without a report.
    if (!at->second || name.empty() || name == "default" || at->second->count(name)) return;
    faults.push_back(std::string(field) + ": unknown material '" + std::string(name) + "'");
}

// The kind is part of the key, so a material and a skybox with the same unknown name are each
// logged once.
void MaterialLibrary::reportOnce(std::string_view kind, std::string_view name) {
    std::string key = std::string(kind) + ":" + std::string(name);
    if (std::find(reported_.begin(), reported_.end(), key) != reported_.end()) return;
    reported_.push_back(key);
    Log::error("render: unknown " + std::string(kind) + " '" + std::string(name) +
               "'; drawing the default");
}

// Returns an index, not a pointer, so the result survives later additions to the list; reset() is
// what makes old indices meaningless. An empty name gives 0 without a report, an unknown one 0
// with a report.
int MaterialLibrary::materialIndex(std::string_view name) {
    ensureLoaded();
    if (name.empty()) return 0;
    for (size_t i = 0; i < materials_.size(); ++i) {
        if (materials_[i].name == name) return static_cast<int>(i);
    }
    reportOnce("material", name);
    return 0;
}

// The reference points into the list, so a define() that adds a skybox may invalidate it.
const Skybox& MaterialLibrary::skybox(std::string_view name) {
    ensureLoaded();
    if (const Skybox* s = findByName(skyboxes_, name)) return *s;
    if (!name.empty()) reportOnce("skybox", name);
    // Exists at all times: reset() fills this slot, and defining a skybox replaces or appends but
    // never removes.
    return skyboxes_[0];
}

const CubeMap& MaterialLibrary::cubeMap(std::string_view name) {
    ensureLoaded();
    // Static, so that the reference returned for an empty or unknown name stays valid after the
    // call and is untouched by reset().
    static const CubeMap kNeutral{"", {1, 1, 1, 1}};
    if (name.empty()) return kNeutral;
    if (const CubeMap* c = findByName(cubeMaps_, name)) return *c;
    reportOnce("reflection cube map", name);
    return kNeutral;
}

}  // namespace mud
