// Every shipped scene, loaded once for each object reference its components hold, with that
// one reference emptied: as a designer who forgot to set it would ship it. The scene then
// runs for 300 frames, with random clicks in the last 200. Nothing may crash, and an empty
// reference that the game uses is reported in the log as it is used, never every frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/json_value.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/scene_loader.h"
#include "engine/core/world.h"
#include "reliability/driven_game.h"
#include "reliability/real_game.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace mud::test {
namespace {

using nlohmann::json;

constexpr long kFrames = 300;
// Clicks start after a quiet spell, so that a line logged every frame shows before a click
// leaves the scene.
constexpr long kQuietFrames = 100;
constexpr long kClickEvery = 20;
// A line logged in more frames than this is logged every frame, not when something is used.
constexpr size_t kFloodFrames = kFrames / 10;

// One reference to empty: a field of the component at `index` on the object at `path`.
struct EmptiedReference {
    std::string path;
    size_t index = 0;
    std::string type;
    std::string field;
    json emptied;  // the field's value with its references set to null
    std::string name() const { return path + " " + type + "." + field; }
};

// Reads only null: the one reference value that needs no object.
class NoObjects final : public ReadContext {
public:
    GameObject* resolve(std::string_view, std::string& err) const override {
        err = "no objects here";
        return nullptr;
    }
};

// A value with every object reference in it set to null: a reference (written as its
// object's path), a binding's target, or each of those in an array. Nothing when the value
// holds none.
std::optional<json> withoutReferences(const json& value) {
    if (value.is_string()) return json(nullptr);
    if (value.is_object() && value.contains("target") && !value["target"].is_null()) {
        json copy = value;
        copy["target"] = nullptr;
        return copy;
    }
    if (value.is_array() && !value.empty()) {
        json copy = json::array();
        for (const json& item : value) {
            std::optional<json> emptied = withoutReferences(item);
            if (!emptied) return std::nullopt;
            copy.push_back(*emptied);
        }
        return copy;
    }
    return std::nullopt;
}

void collect(GameObject& object, std::vector<GameObject*>& out) {
    out.push_back(&object);
    for (size_t i = 0; i < object.childCount(); ++i) collect(*object.child(i), out);
}

std::vector<GameObject*> objectsOf(const Scene& scene) {
    std::vector<GameObject*> out;
    for (size_t i = 0; i < scene.rootCount(); ++i) collect(*scene.root(i), out);
    return out;
}

bool activeAsBuilt(const GameObject& object) {
    for (const GameObject* o = &object; o; o = o->parent()) {
        if (!o->activeSelf()) return false;
    }
    return true;
}

struct References {
    std::vector<EmptiedReference> toEmpty;  // one per component type and field
    size_t set = 0;                         // every set reference in the scene
};

// The set references of the components of the scene as built. A field is a reference when
// the field's own read takes null in place of what it holds: a string field refuses it. The
// same field of many objects of one type (fifty checkpoints, ten level buttons) runs the same
// code, so it is emptied on one of them: the first that is active as the scene loads, or
// else the first.
References referencesOf(const std::string& sceneName) {
    std::string error;
    std::unique_ptr<Scene> scene = SceneLoader::buildScene(sceneName, error);
    EXPECT_TRUE(scene) << error;
    References refs;
    if (!scene) return refs;
    std::map<std::string, size_t> chosen;  // "Type.field" -> index in toEmpty
    std::set<std::string> chosenActive;
    for (GameObject* object : objectsOf(*scene)) {
        for (size_t i = 0; i < object->componentCount(); ++i) {
            Component& c = *object->component(i);
            for (const FieldInfo& f : c.typeInfo().fields) {
                std::optional<json> emptied = withoutReferences(writeField(c, f));
                NoObjects cx;
                if (!emptied || !readField(c, f, *emptied, cx)) continue;
                ++refs.set;
                const std::string key = c.typeName() + "." + f.name;
                EmptiedReference ref{object->path(), i, c.typeName(), f.name, *emptied};
                const bool active = activeAsBuilt(*object);
                auto it = chosen.find(key);
                if (it == chosen.end()) {
                    chosen[key] = refs.toEmpty.size();
                    refs.toEmpty.push_back(std::move(ref));
                } else if (active && !chosenActive.count(key)) {
                    refs.toEmpty[it->second] = std::move(ref);
                } else {
                    continue;
                }
                if (active) chosenActive.insert(key);
            }
        }
    }
    SceneLoader::discard(std::move(scene));
    return refs;
}

const EmptiedReference* gRunning = nullptr;
[[maybe_unused]] void sayWhichCase() {
    if (gRunning)
        std::fprintf(stderr, "missing reference: died with %s\n", gRunning->name().c_str());
}

struct CaseResult {
    size_t namingLines = 0;  // lines that name the emptied field
    std::string flood;       // a line logged in more than kFloodFrames frames
    size_t floodFrames = 0;
    long framesInScene = 0;
};

CaseResult runWithout(const std::string& sceneName, const EmptiedReference& ref, unsigned seed) {
    CaseResult result;
    RealGame::startProcess(seed);
    std::string error;
    std::unique_ptr<Scene> scene = SceneLoader::buildScene(sceneName, error);
    if (!scene) {
        ADD_FAILURE() << error;
        return result;
    }
    GameObject* object = scene->find(ref.path);
    Component* c =
        object && ref.index < object->componentCount() ? object->component(ref.index) : nullptr;
    const FieldInfo* f = c ? c->typeInfo().findField(ref.field) : nullptr;
    NoObjects cx;
    if (!f || !readField(*c, *f, ref.emptied, cx)) {
        ADD_FAILURE() << ref.name() << ": cannot empty it again";
        SceneLoader::discard(std::move(scene));
        return result;
    }
    World::get().replaceActiveScene(std::move(scene));

    Monkey monkey(seed);
    std::map<std::string, std::set<long>> framesOf;  // problem line -> frames it was logged in
    for (long frame = 0; frame < kFrames; ++frame) {
        if (frame >= kQuietFrames && frame % kClickEvery == 0) monkey.clickNow();
        const size_t mark = Log::count();
        World::get().frame(1.0f / 60.0f);
        for (size_t i = mark; i < Log::count(); ++i) {
            if (RealGame::isProblem(Log::lines()[i])) framesOf[Log::lines()[i].text].insert(frame);
        }
        if (World::get().activeScene().name() == sceneName) ++result.framesInScene;
    }
    const std::string named = ref.type + "." + ref.field;
    for (const auto& [text, frames] : framesOf) {
        if (text.find(named) != std::string::npos) result.namingLines += frames.size();
        if (frames.size() > result.floodFrames) {
            result.floodFrames = frames.size();
            result.flood = text;
        }
    }
    return result;
}

class MissingReferences : public testing::TestWithParam<std::string> {};

TEST_P(MissingReferences, NeitherCrashNorFloodTheLog) {
    const std::string sceneName = GetParam();
    RealGame::startProcess(0);
    const References found = referencesOf(sceneName);
    const std::vector<EmptiedReference>& refs = found.toEmpty;
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_set_death_callback(sayWhichCase);
#endif
    size_t named = 0, floods = 0;
    long framesInScene = 0;
    for (size_t i = 0; i < refs.size(); ++i) {
        gRunning = &refs[i];
        const CaseResult r = runWithout(sceneName, refs[i], static_cast<unsigned>(i));
        named += r.namingLines > 0;
        framesInScene += r.framesInScene;
        if (r.floodFrames > kFloodFrames) {
            ++floods;
            ADD_FAILURE() << refs[i].name() << " emptied: \"" << r.flood << "\" logged in "
                          << r.floodFrames << " of " << kFrames << " frames";
        }
    }
    gRunning = nullptr;
    std::printf(
        "missing references: %s: %zu set references in %zu fields, each field emptied in turn; "
        "%zu reported in the log when used, %zu flooding it; %ld of %ld frames stayed in the "
        "scene\n",
        sceneName.c_str(), found.set, refs.size(), named, floods, framesInScene,
        static_cast<long>(refs.size()) * kFrames);
}

INSTANTIATE_TEST_SUITE_P(Shipped, MissingReferences, testing::ValuesIn(shippedScenes()),
                         [](const testing::TestParamInfo<std::string>& p) { return p.param; });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(MissingReferences);

}  // namespace
}  // namespace mud::test
