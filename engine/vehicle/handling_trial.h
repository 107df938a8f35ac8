#pragma once

#include <string>

#include "engine/physics/surface.h"

namespace mud {

// What a vehicle does on an open pad of one surface: each figure comes from a manoeuvre of
// its own on a freshly built world, driven by code as a player would with the keyboard (full
// throttle, full brake, full lock). Used by the handling benchmark and by the test that keeps
// the vehicles' characters apart.
struct HandlingFigures {
    float to100m = 0;       // seconds from rest to 100 m, full throttle
    float topSpeed = 0;     // m/s after 40 s of full throttle
    float braking = 0;      // metres from 20 m/s to rest, full brake
    float turnRadius = 0;   // metres, full lock held at 10 m/s
    float peakLateral = 0;  // m/s^2 in that turn
    float peakSlip = 0;     // m/s the tyres slide along their axles in that turn
    float bounce = 0;       // seconds the body takes to settle within 5 mm after a 0.3 m drop
    float push = 0;         // metres a 600 kg crate moves when met at 8 m/s, coasting
};

struct HandlingGround {
    Surface surface = Surface::Tarmac;
    bool wet = false;
};

// `prefab` is a player vehicle's prefab file relative to the content folder. The engine's
// component types must be registered; the world is reset before and after each manoeuvre.
HandlingFigures measureHandling(const std::string& prefab, HandlingGround ground);

}  // namespace mud
