/*
 * Builds scenes and prefab instances from JSON in two passes. The first creates the objects and
 * components, with the objects inactive, and queues component fields as PendingField entries; the
 * second, resolveFields, reads the queued values once each "#id" has its object, then applies the
 * active flags. Build carries the state of one load, including the first error, which the bool
 * returns only signal. Queued fields point into parsed documents and scopes, so these must outlive
 * the second pass. A failed build is taken down again after World::forgetComponents has been given
 * its components.
 */
#include "engine/core/scene_loader.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "engine/core/json_value.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/scene_manager.h"
#include "engine/core/world.h"

namespace mud {

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// One naming scope for "#id": the scene, or one prefab instance inside it.
struct Scope {
    std::string file;  // that scene's or prefab's, for messages
    std::map<std::string, GameObject*, std::less<>> ids;
    const Scope* outer = nullptr;
    GameObject* find(std::string_view id) const {
        for (const Scope* s = this; s; s = s->outer) {
            if (auto it = s->ids.find(id); it != s->ids.end()) return it->second;
        }
        return nullptr;
    }
};

// Accepts only the "#id" form and looks the id up in the scope of the file that wrote the value,
// so the same id may occur in two prefabs, or in two instances of one prefab, without a clash.
class IdContext : public ReadContext {
public:
    explicit IdContext(const Scope& scope) : scope_(scope) {}
    GameObject* resolve(std::string_view text, std::string& err) const override {
        if (text.empty() || text[0] != '#') {
            err = "a reference is written \"#id\", got \"" + std::string(text) + "\"";
            return nullptr;
        }
        GameObject* o = scope_.find(text.substr(1));
        if (!o) err = "missing reference " + std::string(text);
        return o;
    }

private:
    const Scope& scope_;
};

// A field read once every object exists. The message naming it is only made if it fails:
// building one string per field was a good part of loading a big scene.
struct PendingField {
    Component* component;
    const FieldInfo* field;
    const json* value;
    const Scope* scope;
};

struct Build {
    std::string file;
    std::vector<std::shared_ptr<const json>> docs;  // prefab documents PendingField points into
    // Held by pointer because PendingField keeps the address of a Scope, which must stay the same
    // while this vector grows.
    std::vector<std::unique_ptr<Scope>> scopes;
    std::vector<PendingField> fields;
    // May hold several entries for one object, since a prefab root gets one from its own file and
    // another from the instance; the last one counts.
    std::vector<std::pair<GameObject*, bool>> activeFlags;  // applied after fields are read
    std::string error;
    int depth = 0;

    bool fail(std::string msg) {
        if (error.empty()) error = std::move(msg);
        return false;
    }
};

// The keys an object desc may have, found in one pass over it.
struct ObjectKeys {
    const json *id = nullptr, *name = nullptr, *tag = nullptr, *active = nullptr;
    const json *position = nullptr, *euler = nullptr, *scale = nullptr;
    const json *components = nullptr, *children = nullptr, *prefab = nullptr, *override = nullptr;

    // Records where the value lies instead of copying it, so the JSON must outlive this struct. A
    // false return marks an unknown key, which object() refuses; "comment" is accepted but not
    // stored.
    bool take(const std::string& key, const json& value) {
        const std::pair<const char*, const json**> slots[] = {
            {"id", &id},         {"name", &name},         {"tag", &tag},
            {"active", &active}, {"position", &position}, {"euler", &euler},
            {"scale", &scale},   {"components", &components}, {"children", &children},
            {"prefab", &prefab}, {"override", &override},
        };
        for (auto& [k, slot] : slots) {
            if (key == k) {
                *slot = &value;
                return true;
            }
        }
        return key == "comment";
    }
};

// The name an object description gives, for messages; never throws on a malformed one.
std::string nameOf(const json& desc) {
    auto it = desc.find("name");
    return it != desc.end() && it->is_string() ? it->get<std::string>() : std::string("?");
}

std::string where(const Build& b, const GameObject& o) {
    return b.file + ": object '" + o.path() + "'";
}

// "file: object 'path', Type.field"
std::string where(const PendingField& pf) {
    const GameObject& o = pf.component->gameObject();
    return pf.scope->file + ": object '" + o.path() + "', " + pf.component->typeName() + "." +
           pf.field->name;
}

bool readVec3(Build& b, const json& j, Vec3& out, const GameObject& o, const char* key) {
    if (!j.is_array() || j.size() != 3 || !j[0].is_number() || !j[1].is_number() || !j[2].is_number()) {
        return b.fail(where(b, o) + ": " + key + ": expected [x, y, z]");
    }
    out = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
    return true;
}

// A prefab file parsed once and kept while the file stays as it was: generated content
// instantiates the same prefab hundreds of times in one load (a town's parked cars).
std::shared_ptr<const json> prefabDocument(const std::string& rel, std::string& error) {
    struct Cached {
        fs::file_time_type written;
        std::uintmax_t size = 0;
        std::shared_ptr<const json> doc;
    };
    static std::map<std::string, Cached, std::less<>> cache;
    const std::string path = SceneManager::contentDir() + "/" + rel;
    std::error_code ec;
    // Time and size are taken before the text is read. If the file is rewritten in between, the
    // entry keeps the old stamp, so the next call sees a difference and parses again.
    const fs::file_time_type written = fs::last_write_time(path, ec);
    const std::uintmax_t size = ec ? 0 : fs::file_size(path, ec);
    // A null result with an empty error means that the file could not be read, which the caller
    // words as "not found". Files that are malformed or nest too deeply fill in error.
    if (ec) return nullptr;
    auto it = cache.find(path);
    if (it != cache.end() && it->second.written == written && it->second.size == size) {
        return it->second.doc;
    }
    std::string text;
    if (!SceneLoader::readFile(path, text)) return nullptr;
    if (SceneLoader::nestingDepth(text) > SceneLoader::kMaxJsonDepth) {
        error = rel + ": " + SceneLoader::tooDeep();
        return nullptr;
    }
    auto doc = std::make_shared<json>();
    try {
        *doc = json::parse(text, nullptr, true, true);
    } catch (const std::exception& e) {
        error = rel + ": " + e.what();
        return nullptr;
    }
    // Replacing an entry does not pull the old document from under a load in progress, as
    // Build::docs holds a share of it.
    cache.insert_or_assign(path, Cached{written, size, doc});
    return doc;
}

}  // namespace

struct SceneLoader::Builder {
    Build& b;
    Scene& scene;

    GameObject* create(GameObject* parent, const std::string& name) {
        auto o = std::make_unique<GameObject>(name);
        GameObject* raw = o.get();
        raw->scene_ = &scene;
        raw->parent_ = parent;
        raw->activeSelf_ = false;  // dormant until the build is done; the real flag comes after
        if (parent) {
            parent->children_.push_back(std::move(o));
        } else {
            scene.roots_.push_back(std::move(o));
        }
        return raw;
    }

    bool components(GameObject& o, const json& list, const Scope& scope) {
        if (!list.is_array()) return b.fail(where(b, o) + ": components must be an array");
        for (const json& desc : list) {
            const auto typeIt = desc.find("type");  // end() unless desc is an object
            if (typeIt == desc.end() || !typeIt->is_string()) {
                return b.fail(where(b, o) + ": a component needs a \"type\"");
            }
            const std::string& type = typeIt->get_ref<const std::string&>();
            const TypeInfo* info = Registry::get().find(type);
            if (!info) return b.fail(where(b, o) + ": unknown component type '" + type + "'");
            // The component exists from here on, but its queued fields keep their defaults until
            // resolveFields, because a field may refer to an object that comes later in the file.
            Component* c = o.addComponent(*info);
            for (auto& [key, value] : desc.items()) {
                if (key == "type" || key == "comment") continue;
                if (key == "enabled") {
                    if (!value.is_boolean()) return b.fail(where(b, o) + ", " + type + ".enabled: expected true or false");
                    c->enabled_ = value.get<bool>();
                    continue;
                }
                const FieldInfo* f = info->findField(key);
                if (!f) return b.fail(where(b, o) + ", " + type + "." + key + ": unknown field");
                b.fields.push_back({c, f, &value, &scope});
            }
        }
        return true;
    }

    bool object(GameObject* parent, const json& desc, Scope& scope, std::set<std::string>& siblings) {
        // The count runs on through prefabs, so one that contains itself ends here instead of
        // recursing without end. Level 64 is accepted, level 65 refused.
        if (++b.depth > 64) return b.fail(b.file + ": objects nest too deeply");
        struct DepthGuard {
            int& d;
            ~DepthGuard() { --d; }
        } guard{b.depth};
        if (!desc.is_object()) return b.fail(b.file + ": an object must be a JSON object");
        ObjectKeys k;
        for (auto it = desc.begin(); it != desc.end(); ++it) {
            if (!k.take(it.key(), it.value())) {
                return b.fail(b.file + ": object '" + nameOf(desc) + "': unknown key '" + it.key() + "'");
            }
        }
        GameObject* o = nullptr;
        const Scope* fieldScope = &scope;
        if (k.prefab) {
            if (!k.prefab->is_string()) return b.fail(b.file + ": \"prefab\" must be a path");
            // This call builds the whole instance from its own file, name and transform included;
            // the keys handled below are then laid over it.
            o = prefab(parent, k.prefab->get_ref<const std::string&>(), scope);
            if (!o) return false;
        } else {
            if (!k.name || !k.name->is_string()) {
                return b.fail(b.file + ": every object needs a \"name\"");
            }
            o = create(parent, k.name->get_ref<const std::string&>());
        }
        if (k.name) {
            if (!k.name->is_string()) return b.fail(where(b, *o) + ": name must be a string");
            if (k.prefab) o->name_ = k.name->get_ref<const std::string&>();
        }
        // A slash separates the names in a path, so an object whose name held one could not be
        // reached by a path or by an override key.
        if (o->name_.find('/') != std::string::npos) return b.fail(where(b, *o) + ": a name cannot hold '/'");
        // Checked under the final name, after the instance's "name" has replaced the prefab's, so
        // one prefab can stand twice under a parent if each use has a name of its own.
        if (!siblings.insert(o->name_).second) {
            return b.fail(where(b, *o) + ": duplicate name among siblings");
        }
        if (k.id) {
            if (!k.id->is_string()) return b.fail(where(b, *o) + ": id must be a string");
            const std::string& id = k.id->get_ref<const std::string&>();
            // The id goes into the scope of the file that writes it, so a prefab root may have one
            // id inside its prefab and another one here.
            if (!scope.ids.emplace(id, o).second) {
                return b.fail(where(b, *o) + ": duplicate id '" + id + "'");
            }
        }
        if (k.tag) {
            if (!k.tag->is_string()) return b.fail(where(b, *o) + ": tag must be a string");
            o->tag_ = k.tag->get_ref<const std::string&>();
        }
        bool active = true;
        if (k.prefab) {
            // An instance root starts with the flag its prefab file gave it.
            for (auto it = b.activeFlags.rbegin(); it != b.activeFlags.rend(); ++it) {
                // The search runs from the back because the newest entry is the one that counts,
                // and a prefab whose root is itself a prefab has left more than one.
                if (it->first == o) {
                    active = it->second;
                    break;
                }
            }
        }
        if (k.active) {
            if (!k.active->is_boolean()) return b.fail(where(b, *o) + ": active must be true or false");
            active = k.active->get<bool>();
        }
        b.activeFlags.emplace_back(o, active);
        Vec3 v;
        if (k.position) {
            if (!readVec3(b, *k.position, v, *o, "position")) return false;
            o->transform_.localPosition_ = v;
        }
        if (k.euler) {
            if (!readVec3(b, *k.euler, v, *o, "euler")) return false;
            o->transform_.localRotation_ = Quat::euler(v);
        }
        if (k.scale) {
            if (!readVec3(b, *k.scale, v, *o, "scale")) return false;
            o->transform_.localScale_ = v;
        }
        // Written in place, as the file has them: what was worked out from them is stale.
        if (k.position || k.euler || k.scale) o->bumpVersions();
        // The order matters from here on: components and children are added first, so that
        // overrides can reach them as well as what the prefab brought.
        if (k.components && !components(*o, *k.components, *fieldScope)) return false;
        if (k.children) {
            const json& kids = *k.children;
            if (!kids.is_array()) return b.fail(where(b, *o) + ": children must be an array");
            std::set<std::string> names;
            // Children that came with a prefab count too, so an added child cannot take the name
            // of one of them.
            for (size_t i = 0; i < o->childCount(); ++i) names.insert(o->child(i)->name());
            for (const json& kid : kids) {
                if (!object(o, kid, scope, names)) return false;
            }
        }
        if (k.override && !overrides(*o, *k.override, scope)) return false;
        return true;
    }

    GameObject* prefab(GameObject* parent, const std::string& rel, Scope& outer) {
        if (!insideContent(rel)) {
            b.fail(b.file + ": prefab '" + rel + "' not found");
            return nullptr;
        }
        std::string error;
        std::shared_ptr<const json> doc = prefabDocument(rel, error);
        if (!doc) {
            b.fail(error.empty() ? b.file + ": prefab '" + rel + "' not found" : error);
            return nullptr;
        }
        // Two layouts are accepted: the object itself, or a document that holds it under "root".
        // If the document is not a JSON object, find gives end() and object() then refuses it.
        const auto rootDesc = doc->find("root");
        const json& desc = rootDesc != doc->end() ? *rootDesc : *doc;
        // desc stays valid after the move, since it refers to the parsed document on the heap and
        // not to the pointer. The share in b.docs keeps that document alive for the queued fields.
        b.docs.push_back(std::move(doc));
        auto scope = std::make_unique<Scope>();
        scope->file = rel;
        scope->outer = nullptr;  // a prefab's ids are its own
        Scope& inner = *scope;
        b.scopes.push_back(std::move(scope));
        // Messages name b.file, so it is switched to the prefab while its content is built and put
        // back for the caller.
        std::string savedFile = b.file;
        b.file = rel;
        std::set<std::string> names;  // the instance's own name is checked by the caller
        bool ok = object(parent, desc, inner, names);
        b.file = savedFile;
        if (!ok) return nullptr;
        // object() appended the new root to its parent's list, or to the scene's, and what lies
        // below it to lists of its own, so the last entry here is the instance root.
        GameObject* root = parent ? parent->children_.back().get() : scene.roots_.back().get();
        (void)outer;
        return root;
    }

    // "Comp.field" sets a field of the instance root; "Child/Path/Comp.field" of a descendant.
    bool overrides(GameObject& root, const json& map, const Scope& scope) {
        if (!map.is_object()) return b.fail(where(b, root) + ": override must be an object");
        for (auto& [key, value] : map.items()) {
            // For "Body/Wheel/Mesh.color" the last slash splits off the child path "Body/Wheel",
            // and the first dot after it parts the type "Mesh" from the field "color". Without a
            // slash the root itself is meant.
            size_t slash = key.rfind('/');
            GameObject* target = &root;
            std::string compField = key;
            if (slash != std::string::npos) {
                target = root.find(key.substr(0, slash));
                compField = key.substr(slash + 1);
                if (!target) return b.fail(where(b, root) + ": override '" + key + "': no such child");
            }
            size_t dot = compField.find('.');
            if (dot == std::string::npos) return b.fail(where(b, root) + ": override '" + key + "' is not Component.field");
            std::string type = compField.substr(0, dot), field = compField.substr(dot + 1);
            const TypeInfo* info = Registry::get().find(type);
            Component* c = info ? target->getComponent(*info) : nullptr;
            if (!c) return b.fail(where(b, *target) + ": override '" + key + "': no " + type + " here");
            if (field == "enabled") {
                if (!value.is_boolean()) return b.fail(where(b, *target) + ": override '" + key + "': expected true or false");
                c->enabled_ = value.get<bool>();
                continue;
            }
            const FieldInfo* f = info->findField(field);
            if (!f) return b.fail(where(b, *target) + ", " + type + "." + field + ": unknown field");
            // Queued behind the prefab's own value for the same field, so it is read later and
            // replaces it. References in it are looked up in the file that holds the override, not
            // in the prefab.
            b.fields.push_back({c, f, &value, &scope});
        }
        return true;
    }

    bool resolveFields() {
        for (auto& pf : b.fields) {
            IdContext cx(*pf.scope);
            if (!readField(*pf.component, *pf.field, *pf.value, cx)) {
                return b.fail(where(pf) + ": " + (cx.error.empty() ? "bad value" : cx.error));
            }
        }
        // Applied in order, so for a prefab root listed first as false and then as true, the
        // instance's true stays. Waiting until the reads are done keeps the objects dormant while
        // their fields are filled.
        for (auto& [o, active] : b.activeFlags) o->activeSelf_ = active;
        return true;
    }
};

bool SceneLoader::readFile(const std::string& path, std::string& out) {
    // A regular file of bounded size only: a content path may name a device, a FIFO or a
    // file that never ends.
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (ec || !fs::is_regular_file(status)) return false;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec || size > kMaxFileBytes) return false;
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::string text(static_cast<size_t>(size), '\0');
    f.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A short read means that the file shrank or reading failed after its size was taken; it is
    // refused, and out is still untouched.
    if (static_cast<std::uintmax_t>(f.gcount()) != size) return false;
    out = std::move(text);
    return true;
}

// Counts brackets without parsing, so that a document can be refused for its depth before the
// parser sees it. Brackets inside strings and comments do not count: {"objects": [{"name":
// "a[b"}]} has depth 3.
int SceneLoader::nestingDepth(std::string_view text) {
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (inString) {
            if (escaped)
                escaped = false;
            else if (ch == '\\')
                escaped = true;
            else if (ch == '"')
                inString = false;
        } else if (ch == '"') {
            inString = true;
        } else if (ch == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            i = std::min(text.find('\n', i), text.size());
        } else if (ch == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            const size_t end = text.find("*/", i + 2);
            i = end == std::string_view::npos ? text.size() : end + 1;
        } else if (ch == '[' || ch == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (ch == ']' || ch == '}') {
            --depth;
        }
    }
    return deepest;
}

std::string SceneLoader::tooDeep() {
    return "arrays and objects nest deeper than " + std::to_string(kMaxJsonDepth) + " levels";
}

bool SceneLoader::insideContent(std::string_view rel) {
    return !rel.empty() && rel.find("..") == std::string_view::npos;
}

std::string SceneLoader::scenePath(const std::string& name) {
    return SceneManager::contentDir() + "/scenes/" + name + ".json";
}

std::unique_ptr<Scene> SceneLoader::buildSceneFromText(const std::string& name, const std::string& text,
                                                       const std::string& fileLabel, std::string& error) {
    if (nestingDepth(text) > kMaxJsonDepth) {
        error = fileLabel + ": " + tooDeep();
        return nullptr;
    }
    json doc;
    try {
        // The last two arguments make parse throw on bad input and accept comments, which is why
        // nestingDepth has to skip comments too.
        doc = json::parse(text, nullptr, true, true);
    } catch (const std::exception& e) {
        error = fileLabel + ": malformed JSON: " + e.what();
        return nullptr;
    }
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array()) {
        error = fileLabel + ": a scene file is {\"objects\": [...]}";
        return nullptr;
    }
    for (auto& [key, v] : doc.items()) {
        if (key != "objects" && key != "comment") {
            error = fileLabel + ": unknown key '" + key + "'";
            return nullptr;
        }
    }
    auto scene = std::make_unique<Scene>(name);
    Build b;
    b.file = fileLabel;
    // The queued fields hold pointers to this scope and into doc, so both stay in this function
    // until resolveFields is done.
    Scope sceneScope;
    sceneScope.file = fileLabel;
    SceneLoader::Builder builder{b, *scene};
    std::set<std::string> rootNames;
    bool ok = true;
    try {
        for (const json& desc : doc["objects"]) {
            if (!builder.object(nullptr, desc, sceneScope, rootNames)) {
                ok = false;
                break;
            }
        }
        if (ok) ok = builder.resolveFields();
    } catch (const std::exception& e) {
        // A shape the checks above missed; refuse the file rather than let it escape.
        ok = b.fail(fileLabel + ": " + e.what());
    }
    if (!ok) {
        error = b.error;
        discard(std::move(scene));
        return nullptr;
    }
    return scene;
}

std::unique_ptr<Scene> SceneLoader::buildScene(const std::string& name, std::string& error) {
    std::string text;
    // The name becomes part of a path, so a slash or two dots are refused, with the same message
    // as a scene that does not exist. An empty name is refused as well.
    if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos ||
        !readFile(scenePath(name), text)) {
        error = "unknown scene '" + name + "'";
        return nullptr;
    }
    return buildSceneFromText(name, text, "scenes/" + name + ".json", error);
}

// World gets the component pointers while they are still good, so the list is gathered and handed
// over before the scene is freed.
void SceneLoader::discard(std::unique_ptr<Scene> scene) {
    if (!scene) return;
    World& w = World::get();
    std::vector<Component*> comps;
    auto collect = [&](GameObject& o, auto& self) -> void {
        for (size_t i = 0; i < o.componentCount(); ++i) comps.push_back(o.component(i));
        for (size_t i = 0; i < o.childCount(); ++i) self(*o.child(i), self);
    };
    for (size_t i = 0; i < scene->rootCount(); ++i) collect(*scene->root(i), collect);
    w.forgetComponents(comps);
    scene.reset();
}

// Builds under parent, or among the roots of the active scene if parent is null. When it returns
// null, error is set and the sibling list is as it was before.
GameObject* SceneLoader::instantiate(const std::string& prefab, GameObject* parent, std::string& error) {
    Scene& scene = parent && parent->scene() ? *parent->scene() : World::get().activeScene();
    Build b;
    b.file = prefab;
    SceneLoader::Builder builder{b, scene};
    Scope scope;
    scope.file = prefab;
    auto& siblings = parent ? parent->children_ : scene.roots_;
    // The instance is appended, so this count marks where it starts: entries below it are the
    // older siblings, and entries from it on are removed on failure.
    const size_t before = siblings.size();
    GameObject* root = nullptr;
    try {
        root = builder.prefab(parent, prefab, scope);
    } catch (const std::exception& e) {
        b.fail(prefab + ": " + e.what());
        root = nullptr;
    }
    if (root) {
        // Give a generated instance a unique name among its siblings.
        std::set<std::string> taken;
        for (size_t i = 0; i < before; ++i) taken.insert(siblings[i]->name());
        // A second "Car" becomes "Car_001" and a third "Car_002". Only the older siblings are
        // compared, since the instance itself is already in the list and would clash with its own
        // name.
        if (taken.count(root->name())) {
            std::string base = root->name();
            for (int i = 1;; ++i) {
                char buf[16];
                std::snprintf(buf, sizeof buf, "_%03d", i);
                if (!taken.count(base + buf)) {
                    root->setName(base + buf);
                    break;
                }
            }
        }
    }
    if (!root || !builder.resolveFields()) {
        error = b.error;
        // Whatever was built never went live: drop it without callbacks.
        std::vector<Component*> comps;
        auto collect = [&](GameObject& o, auto& self) -> void {
            for (size_t i = 0; i < o.componentCount(); ++i) comps.push_back(o.component(i));
            for (size_t i = 0; i < o.childCount(); ++i) self(*o.child(i), self);
        };
        // Works from the sibling list and not from root, which is null when the build broke off
        // halfway and left part of an instance behind.
        for (size_t i = before; i < siblings.size(); ++i) collect(*siblings[i], collect);
        World::get().forgetComponents(comps);
        siblings.erase(siblings.begin() + static_cast<std::ptrdiff_t>(before), siblings.end());
        return nullptr;
    }
    // Comes last, when fields and flags are in place. The argument is the parent's state; an
    // instance without a parent counts as under an active one.
    root->refreshActive(parent ? parent->activeInHierarchy() : true);
    return root;
}

}  // namespace mud
