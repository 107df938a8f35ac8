#pragma once

#include "engine/core/component.h"
#include "engine/core/registry.h"
#include "engine/math/vec.h"

namespace mud {

// One full-screen overlay that fades to an amount (0 clear, 1 covering) over a time on the
// game clock. Created on first use as an object of the active scene, so it goes with the
// scene. The renderer draws current()->overlayColor() over everything when it exists.
class CameraFade : public Component {
public:
    static void describe(Schema<CameraFade>& s);
    Color color{0, 0, 0, 1};

    // The overlay, created if none exists.
    static CameraFade& overlay();
    static CameraFade* current();  // null when none exists
    static void fadeTo(float amount, float seconds);

    void fade(float amount, float seconds);
    float amount() const { return amount_; }
    bool isFading() const { return amount_ != target_; }
    Color overlayColor() const { return {color.r, color.g, color.b, color.a * amount_}; }

    void update() override;

private:
    float amount_ = 0;
    float from_ = 0;
    float target_ = 0;
    float duration_ = 0;
    float elapsed_ = 0;
};

}  // namespace mud
