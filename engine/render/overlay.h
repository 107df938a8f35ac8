#pragma once

#include <future>
#include <string_view>

#include "engine/math/vec.h"
#include "engine/render/flat_batch.h"
#include "engine/ui/widgets.h"

namespace mud {

// The 2D layer over the 3D frame: a Dear ImGui context used only for its draw lists and
// fonts (DejaVu Sans, regular and bold, baked at a few sizes). draw2d, gui::label and the
// widget drawing all add to one list per frame, in call order; it is drawn last.
class Overlay {
public:
    enum class Align { Left, Center, Right };

    Overlay() = default;
    ~Overlay();
    Overlay(const Overlay&) = delete;
    Overlay& operator=(const Overlay&) = delete;

    // Needs a current GL context. False (logged) when the fonts fail.
    bool init();
    void beginFrame(int width, int height, float deltaTime);
    // The collected 2D layer, as triangles for the renderer to draw.
    void endFrame(FlatBatch& out);
    // The font atlas's texture once the first frame has begun, else 0.
    unsigned atlasTexture() const { return atlas_; }

    // The overlay whose frame is open, or nullptr (then drawing calls are dropped).
    static Overlay* active();

    // Text inside a rectangle: word-wrapped to its width, lines aligned as asked, the block
    // centred vertically (or from the top when `top`), clipped to the rectangle. An `outline`
    // with some alpha rings every glyph, so the text reads over any background.
    void textBlock(const Rect& r, std::string_view text, float size, Color c, Align align,
                   bool bold, bool top = false, Color outline = {0, 0, 0, 0});
    Vec2 measure(std::string_view text, float size, bool bold = false) const;

private:
    // The font atlas bakes on a worker from init to the first frame, beside the scene's load.
    void waitForFonts() const;

    void uploadAtlas();

    bool ready_ = false;
    unsigned atlas_ = 0;
    bool frameOpen_ = false;
    mutable std::future<void> fontsBaked_;
};

}  // namespace mud
