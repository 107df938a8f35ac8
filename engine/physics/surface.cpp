/*
 * Gives the grip and rolling resistance of each kind of ground from a fixed dry table, adjusted by
 * one wet flag that the whole program shares.
 */
#include "engine/physics/surface.h"

#include <array>

namespace mud {

namespace {

// Indexed by the enum's value, so the rows must keep the order of Surface.
constexpr std::array<SurfaceProperties, 6> kDry = {{
    {1.00f, 0.012f, false},  // Tarmac
    {0.55f, 0.060f, true},   // Mud
    {0.70f, 0.040f, true},   // Grass
    {0.80f, 0.025f, true},   // Gravel
    {0.90f, 0.015f, false},  // Kerb
    {0.45f, 0.150f, true},   // Water
}};
constexpr float kWetTarmac = 0.70f;
constexpr float kWetMud = 0.80f;

bool gWet = false;

}  // namespace

SurfaceProperties Surfaces::properties(Surface s) {
    size_t i = static_cast<size_t>(s);
    // A value outside the table gets the tarmac row.
    SurfaceProperties p = i < kDry.size() ? kDry[i] : kDry[0];
    if (gWet && s == Surface::Tarmac) p.grip *= kWetTarmac;
    // Works on the copy: wet mud grips 0.55 x 0.80 = 0.44.
    if (gWet && s == Surface::Mud) p.grip *= kWetMud;
    return p;
}

void Surfaces::setWet(bool wet) {
    gWet = wet;
}

bool Surfaces::wet() {
    return gWet;
}

const std::vector<std::pair<std::string, Surface>>& Surfaces::names() {
    // Built on the first call and never changed, so the pointers that name() returns into it stay
    // good.
    static const std::vector<std::pair<std::string, Surface>> table = {
        {"Tarmac", Surface::Tarmac}, {"Mud", Surface::Mud},   {"Grass", Surface::Grass},
        {"Gravel", Surface::Gravel}, {"Kerb", Surface::Kerb}, {"Water", Surface::Water}};
    return table;
}

const char* Surfaces::name(Surface s) {
    for (const auto& [n, v] : names()) {
        if (v == s) return n.c_str();
    }
    return "Tarmac";
}

}  // namespace mud
