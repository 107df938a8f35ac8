#pragma once

#include <string>
#include <vector>

#include "engine/math/vec.h"

namespace mud {

// Writes the frame being drawn (if called before it is presented) or else the last presented
// frame as a PNG. False, with one log line, when no window exists or the file cannot be written.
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
