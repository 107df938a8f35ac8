#pragma once

#include <string>
#include <vector>

namespace mud {

class Overlay;

// Draws the UI widgets onto the overlay in UISystem::drawOrder(): per object its Image
// (tinted by a Button's state), Slider, then Text.
class UiRenderer {
public:
    void draw(Overlay& overlay);

private:
    void drawWidgets(Overlay& overlay);
    std::vector<std::string> reportedSprites_;
};

}  // namespace mud
