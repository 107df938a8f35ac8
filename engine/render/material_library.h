#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/render/material.h"

namespace mud {

// Skies by name: three looks, each with its own colours.
struct Skybox {
    enum class Look { Day, Evening, Night };
    std::string name;
    Look look = Look::Day;
    Color zenith{0.33f, 0.56f, 0.86f, 1};
    Color horizon{0.76f, 0.86f, 0.95f, 1};
    Color ground{0.42f, 0.45f, 0.40f, 1};
};

// A reflection "cube map" is an environment tint colour by name.
struct CubeMap {
    std::string name;
    Color tint{1, 1, 1, 1};
};

// Every material, sky and cube map the game knows, loaded once from content/materials.json.
// Lookups never fail: an unknown name logs one line (once per name) and gives the default.
class MaterialLibrary {
public:
    static MaterialLibrary& get();

    // Adds the file's entries (an entry replaces one of the same name); returns "" or an error
    // naming the file and entry. On error nothing of the file is taken.
    [[nodiscard]] std::string load(const std::string& path);
    // content/materials.json, the first time anything is looked up.
    void ensureLoaded();

    void define(Material m);
    void define(Skybox s);
    void define(CubeMap c);

    // Index of a material; 0 is the default grey.
    int materialIndex(std::string_view name);
    const Material& material(int index) const { return materials_[index]; }
    const Material& material(std::string_view name) { return materials_[materialIndex(name)]; }
    bool hasMaterial(std::string_view name) const;
    // For content checks: "<field>: unknown material '<name>'" for a name no file defines.
    static void checkMaterialName(std::string_view field, std::string_view name,
                                  std::vector<std::string>& faults);
    size_t materialCount() const { return materials_.size(); }

    const Skybox& skybox(std::string_view name);
    const CubeMap& cubeMap(std::string_view name);

    // Tests: back to the built-in defaults only.
    void reset();

private:
    MaterialLibrary();
    void reportOnce(std::string_view kind, std::string_view name);
    std::vector<Material> materials_;
    std::vector<Skybox> skyboxes_;
    std::vector<CubeMap> cubeMaps_;
    std::vector<std::string> reported_;
    bool loaded_ = false;
};

}  // namespace mud
