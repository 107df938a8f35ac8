#pragma once

#include <string>

namespace mud {

// Writes the frame being drawn (if called before it is presented) or else the last presented
// frame as a PNG. False, with one log line, when no window exists or the file cannot be written.
bool captureScreenshot(const std::string& path);

}  // namespace mud
