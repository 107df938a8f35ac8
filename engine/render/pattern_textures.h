#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/material.h"

namespace mud {

// The procedural surface patterns, one tileable layer each: red mixes towards the material's
// pattern colour, green marks what glows at night (lit windows), blue shades (0.5 neutral).
class PatternTextures {
public:
    static constexpr int kSize = 128;
    static constexpr int kLayers = 8;  // every Pattern but None
    // The RGBA texels of one pattern's layer (kSize x kSize).
    static std::vector<uint8_t> generate(Material::Pattern pattern);
    static int layerOf(Material::Pattern pattern) { return static_cast<int>(pattern) - 1; }

    ~PatternTextures();
    // Uploads every layer as one 2D texture array; needs a current context.
    void create();
    unsigned texture() const { return texture_; }

private:
    unsigned texture_ = 0;
};

}  // namespace mud
