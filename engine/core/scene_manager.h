#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mud {

class GameObject;

// An asynchronous scene load: progress rises from 0 towards 0.9 while loading, reads exactly
// 0.9 once loaded, and the scene replaces the current one at the end of a frame in which
// allowSceneActivation is true; then progress is 1 and isDone true.
class AsyncOperation {
public:
    float progress() const { return progress_; }
    bool isDone() const { return done_; }
    bool failed() const { return failed_; }
    bool allowSceneActivation = true;
    const std::string& sceneName() const { return scene_; }

private:
    friend class SceneManager;
    std::string scene_;
    float progress_ = 0;
    bool done_ = false;
    bool failed_ = false;
    int stage_ = 0;
};

class SceneManager {
public:
    // Replaces the current scene at the end of the frame. An unknown name logs an error and
    // the current scene goes on.
    static void load(std::string_view name);
    static std::shared_ptr<AsyncOperation> loadAsync(std::string_view name);
    static const std::string& activeSceneName();
    static bool exists(std::string_view name);

    // Where content/ is; the default is the source tree's, --content overrides.
    static void setContentDir(std::string dir);
    static const std::string& contentDir();

    // Engine side: at the end of a frame.
    static void endOfFrame();
    // Tests and tools: load right now (no frame), returning the error text or "". A load
    // requested before, plain or asynchronous, is abandoned.
    [[nodiscard]] static std::string loadNow(std::string_view name);
    // Validates every scene and prefab under content/; returns one line per fault.
    [[nodiscard]] static std::vector<std::string> checkContent();
    // Instantiates a prefab file (relative to content/) under `parent` (nullptr: a root).
    static GameObject* instantiatePrefab(std::string_view prefab, GameObject* parent = nullptr);
    static void reset();
};

}  // namespace mud
