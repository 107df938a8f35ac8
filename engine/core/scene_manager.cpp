/*
 * Holds the requests to change scene and carries them out, mostly at the end of a frame. Plain and
 * asynchronous requests wait in one shared state; endOfFrame serves a plain one first, otherwise
 * it moves each asynchronous one a stage further. SceneLoader reads and builds, and a finished
 * scene reaches the World through activate. Scenes that lose out go back through
 * SceneLoader::discard. The content check builds scenes and prefabs by the same loader but
 * discards them without activating any.
 */
#include "engine/core/scene_manager.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "engine/core/json_value.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/scene_loader.h"
#include "engine/core/world.h"

#ifndef MUD_CONTENT_DIR
#define MUD_CONTENT_DIR "content"
#endif

namespace mud {

namespace {
// One asynchronous load in flight. The operation is shared with the caller of loadAsync, so
// dropping the handle there does not cancel the load. The text is filled by stage 0 and parsed by
// stage 1, and the built scene stays null until stage 1 succeeds.
struct Pending {
    std::string name;
    std::shared_ptr<AsyncOperation> op;  // null for a plain load
    std::string text;
    std::unique_ptr<Scene> built;
};

struct State {
    std::string contentDir = MUD_CONTENT_DIR;
    // Holds a single name, so a second request in the same frame overwrites the first.
    std::optional<std::string> load;
    std::vector<Pending> async;
};
// A function-local static is constructed on first use, so callers do not depend on the
// initialisation order of other globals.
State& st() {
    static State s;
    return s;
}

void activate(std::unique_ptr<Scene> scene) { World::get().replaceActiveScene(std::move(scene)); }
}  // namespace

void SceneManager::setContentDir(std::string dir) { st().contentDir = std::move(dir); }
const std::string& SceneManager::contentDir() { return st().contentDir; }

bool SceneManager::exists(std::string_view name) {
    // A scene name is a bare file stem: "a/b" and "a..b" are both refused before a path is built
    // from them.
    if (name.empty() || name.find('/') != std::string_view::npos || name.find("..") != std::string_view::npos) {
        return false;
    }
    return std::filesystem::is_regular_file(SceneLoader::scenePath(std::string(name)));
}

void SceneManager::load(std::string_view name) {
    if (!exists(name)) {
        Log::error("unknown scene '" + std::string(name) + "'; staying in '" + activeSceneName() + "'");
        return;
    }
    // Only the file's existence has been checked so far; its content is read and built at the end
    // of the frame.
    st().load = std::string(name);
}

std::shared_ptr<AsyncOperation> SceneManager::loadAsync(std::string_view name) {
    auto op = std::make_shared<AsyncOperation>();
    op->scene_ = std::string(name);
    // The caller gets an operation even for an unknown name, already failed and done, and nothing
    // is queued for it.
    if (!exists(name)) {
        Log::error("unknown scene '" + std::string(name) + "'; staying in '" + activeSceneName() + "'");
        op->failed_ = true;
        op->done_ = true;
        return op;
    }
    st().async.push_back(Pending{std::string(name), op, {}, nullptr});
    return op;
}

const std::string& SceneManager::activeSceneName() { return World::get().activeScene().name(); }

std::string SceneManager::loadNow(std::string_view name) {
    std::string error;
    // Building comes before any pending request is touched, so a failed build leaves the current
    // scene and the requests as they were.
    auto scene = SceneLoader::buildScene(std::string(name), error);
    if (!scene) {
        Log::error(error);
        return error;
    }
    // Loads that the replaced scene asked for would otherwise land on top of this one.
    State& s = st();
    // Requests are cleared before activation, not after, so that one made while the new scene goes
    // live would be kept.
    s.load.reset();
    for (auto& p : s.async) {
        SceneLoader::discard(std::move(p.built));
        p.op->failed_ = true;
        p.op->done_ = true;
    }
    s.async.clear();
    activate(std::move(scene));
    return "";
}

// Loading moves one stage a frame: read (0.3), parse and build (0.6), finish (0.9); then the
// scene waits at 0.9 until a frame ends with its gate open.
void SceneManager::endOfFrame() {
    State& s = st();
    if (s.load) {
        // The name is copied because the reset destroys the stored string. Resetting first also
        // means a scene that fails to build is not tried again every frame.
        std::string name = *s.load;
        s.load.reset();
        // A plain load replaces the scene at once; loads in flight are abandoned.
        for (auto& p : s.async) {
            SceneLoader::discard(std::move(p.built));
            p.op->failed_ = true;
            p.op->done_ = true;
        }
        s.async.clear();
        // loadNow logs a failure itself; the current scene then goes on.
        (void)loadNow(name);
        return;
    }
    for (size_t i = 0; i < s.async.size(); ++i) {
        Pending& p = s.async[i];
        AsyncOperation& op = *p.op;
        // One stage per call: the first call reaches 0.3, the second 0.6, the third 0.9, and the
        // fourth is the earliest that can activate. After a failure progress keeps its last value,
        // for example 0.3 when the build fails.
        switch (op.stage_) {
            case 0:
                if (!SceneLoader::readFile(SceneLoader::scenePath(p.name), p.text)) {
                    Log::error("unknown scene '" + p.name + "'");
                    op.failed_ = op.done_ = true;
                } else {
                    op.progress_ = 0.3f;
                    op.stage_ = 1;
                }
                break;
            case 1: {
                std::string error;
                p.built = SceneLoader::buildSceneFromText(p.name, p.text, "scenes/" + p.name + ".json", error);
                if (!p.built) {
                    Log::error(error);
                    op.failed_ = op.done_ = true;
                } else {
                    op.progress_ = 0.6f;
                    op.stage_ = 2;
                }
                break;
            }
            case 2:
                op.progress_ = 0.9f;
                op.stage_ = 3;
                break;
            case 3:
                // The gate is looked at again each frame. If several loads are ready, the one
                // requested earliest with an open gate wins.
                if (op.allowSceneActivation) {
                    // The scene is moved out and the operation's fields are set before the list is
                    // cleared, since clearing invalidates p and may destroy the operation. For the
                    // same reason the function returns instead of continuing the loop.
                    auto scene = std::move(p.built);
                    op.progress_ = 1.0f;
                    op.done_ = true;
                    op.stage_ = 4;
                    // Other operations in flight lose to the one that activated.
                    for (size_t k = 0; k < s.async.size(); ++k) {
                        if (k == i) continue;
                        SceneLoader::discard(std::move(s.async[k].built));
                        s.async[k].op->failed_ = s.async[k].op->done_ = true;
                    }
                    s.async.clear();
                    activate(std::move(scene));
                    return;
                }
                break;
        }
    }
    // Failed loads are removed after the loop, so indices stay valid while it runs.
    std::erase_if(s.async, [](const Pending& p) { return p.op->done_; });
}

GameObject* SceneManager::instantiatePrefab(std::string_view prefab, GameObject* parent) {
    std::string error;
    GameObject* o = SceneLoader::instantiate(std::string(prefab), parent, error);
    if (!o) Log::error(error);
    return o;
}

std::vector<std::string> SceneManager::checkContent() {
    namespace fs = std::filesystem;
    std::vector<std::string> faults;
    const std::string dir = contentDir();
    // Without a scenes folder the check ends here with one fault, whereas a missing prefabs folder
    // is simply skipped.
    if (!fs::is_directory(dir + "/scenes")) {
        faults.push_back(dir + "/scenes: no scenes folder");
        return faults;
    }
    std::vector<fs::path> scenes;
    for (auto& e : fs::directory_iterator(dir + "/scenes")) {
        if (e.path().extension() == ".json") scenes.push_back(e.path());
    }
    // Directory iteration has no specified order; sorting keeps the report the same from run to
    // run.
    std::sort(scenes.begin(), scenes.end());
    // Built scenes are asked what loading cannot see, such as names of looks that no file defines.
    const auto checkBuilt = [&](const Scene& scene, const std::string& file) {
        // A lambda cannot name itself, so it takes itself as a parameter to recurse through the
        // children.
        const auto walk = [&](const GameObject& o, auto& self) -> void {
            for (size_t i = 0; i < o.componentCount(); ++i) {
                const Component& c = *o.component(i);
                std::vector<std::string> found;
                c.checkContent(found);
                for (const std::string& f : found) {
                    faults.push_back(file + ": object '" + o.path() + "', " + c.typeInfo().name +
                                     "." + f);
                }
            }
            for (size_t i = 0; i < o.childCount(); ++i) self(*o.child(i), self);
        };
        for (size_t i = 0; i < scene.rootCount(); ++i) walk(*scene.root(i), walk);
    };
    for (auto& p : scenes) {
        std::string error;
        auto scene = SceneLoader::buildScene(p.stem().string(), error);
        if (!scene) faults.push_back(error);
        if (scene) checkBuilt(*scene, "scenes/" + p.filename().string());
        SceneLoader::discard(std::move(scene));
    }
    if (fs::is_directory(dir + "/prefabs")) {
        std::vector<fs::path> prefabs;
        for (auto& e : fs::recursive_directory_iterator(dir + "/prefabs")) {
            if (e.path().extension() == ".json") prefabs.push_back(e.path());
        }
        std::sort(prefabs.begin(), prefabs.end());
        for (auto& p : prefabs) {
            // The path is made relative to the content folder, as prefab references are, and
            // dump() quotes and escapes it for the JSON text.
            std::string rel = fs::relative(p, dir).string();
            // A prefab on its own, as the only object of a scene.
            std::string text = "{\"objects\": [{\"prefab\": " + nlohmann::json(rel).dump() + "}]}";
            std::string error;
            auto scene = SceneLoader::buildSceneFromText("(prefab)", text, rel, error);
            if (!scene) faults.push_back(error);
            if (scene) checkBuilt(*scene, rel);
            SceneLoader::discard(std::move(scene));
        }
    }
    return faults;
}

// Drops all requests and their built scenes, but keeps the content folder and the active scene.
void SceneManager::reset() {
    State& s = st();
    s.load.reset();
    for (auto& p : s.async) SceneLoader::discard(std::move(p.built));
    s.async.clear();
}

}  // namespace mud
