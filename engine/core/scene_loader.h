#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/scene.h"

namespace mud {

// Builds scenes and prefab instances from their JSON files. Nothing is half-built: on any
// fault the result is empty and `error` names the file, the object and the field.
class SceneLoader {
public:
    // A scene that is built but not yet live (no lifecycle calls until the world activates it).
    static std::unique_ptr<Scene> buildScene(const std::string& name, std::string& error);
    static std::unique_ptr<Scene> buildSceneFromText(const std::string& name,
                                                     const std::string& text,
                                                     const std::string& fileLabel,
                                                     std::string& error);
    // An instance of a prefab file (relative to content/) under `parent`, live at once.
    static GameObject* instantiate(const std::string& prefab, GameObject* parent,
                                   std::string& error);
    // Releases a built scene that will never go live.
    static void discard(std::unique_ptr<Scene> scene);
    static std::string scenePath(const std::string& name);
    // A content file: false unless it is a regular file of at most kMaxFileBytes.
    static constexpr std::uintmax_t kMaxFileBytes = 64u << 20;
    static bool readFile(const std::string& path, std::string& out);
    // Whether a path a content field names stays inside the content folder: relative to it and
    // never climbing out (no ".." anywhere).
    static bool insideContent(std::string_view rel);
    // How deeply arrays and objects may nest in a scene, prefab or controller file: far
    // beyond the objects' own limit of 64, short of what would exhaust the stack.
    static constexpr int kMaxJsonDepth = 160;
    // The deepest nesting of arrays and objects in JSON text (comments skipped), found
    // without parsing it, so that text too deep is refused before anything recurses into it.
    static int nestingDepth(std::string_view text);
    static std::string tooDeep();  // the error for such text

private:
    struct Builder;
};

}  // namespace mud
