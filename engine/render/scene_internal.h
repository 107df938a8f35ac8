#pragma once

// What the scene renderer's files share: matrix helpers and the variant a material needs.

#include <cmath>
#include <cstdint>

#include "engine/math/vec.h"
#include "engine/render/material.h"

namespace mud::scene_internal {

inline constexpr uint32_t kDropped = ~0u;  // the mesh of an item replaced by its pieces

inline Vec3 column(const Mat4& m, int c) {
    return {m.m[c * 4], m.m[c * 4 + 1], m.m[c * 4 + 2]};
}

// Half sizes of the world-aligned box around a mesh box of these half sizes.
inline Vec3 worldExtent(const Mat4& model, Vec3 half) {
    auto along = [&](int i) {
        return std::abs(model.m[i]) * half.x + std::abs(model.m[4 + i]) * half.y +
               std::abs(model.m[8 + i]) * half.z;
    };
    return {along(0), along(1), along(2)};
}

// Whether a material needs the program variant with a reflection.
inline bool reflects(const Material& m) {
    return m.reflectivity > 0 && !m.unlit;
}

}  // namespace mud::scene_internal
