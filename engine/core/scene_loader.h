#pragma once

#include <memory>
#include <string>

#include "engine/core/scene.h"

namespace mud {

// Builds scenes and prefab instances from their JSON files. Nothing is half-built: on any
// fault the result is empty and `error` names the file, the object and the field.
class SceneLoader {
public:
    // A scene that is built but not yet live (no lifecycle calls until the world activates it).
    static std::unique_ptr<Scene> buildScene(const std::string& name, std::string& error);
    static std::unique_ptr<Scene> buildSceneFromText(const std::string& name, const std::string& text,
                                                     const std::string& fileLabel, std::string& error);
    // An instance of a prefab file (relative to content/) under `parent`, live at once.
    static GameObject* instantiate(const std::string& prefab, GameObject* parent, std::string& error);
    // Releases a built scene that will never go live.
    static void discard(std::unique_ptr<Scene> scene);
    static std::string scenePath(const std::string& name);
    static bool readFile(const std::string& path, std::string& out);

private:
    struct Builder;
};

}  // namespace mud
