#pragma once

#include <string>
#include <vector>

#include "engine/math/vec.h"

namespace mud {

// Writes a finished frame as a PNG: the frame being drawn when called during one, else the
// next frame drawn. False, with one log line, when no window exists; a write that fails
// later logs one line too (and counts in RenderSystem::failedScreenshots).
bool captureScreenshot(const std::string& path);

// A PNG read back as 8-bit RGB, top row first: lets tests and tools check screenshots.
struct ScreenshotImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
    Color at(int x, int y) const;  // 0..1 per channel
    // False, with the reason in `error`, when the file is missing or not an image.
    bool load(const std::string& path, std::string& error);
};

}  // namespace mud
