/*
 * Decodes an image file into packed RGB bytes for at() to sample; a failed load keeps the previous
 * pixels and size.
 */
#include "engine/render/screenshot.h"

#include <stb_image.h>

namespace mud {

Color ScreenshotImage::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
    // Widened before multiplying so big images cannot overflow int; at width 4, pixel (1, 2)
    // starts at byte 27.
    const unsigned char* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1};
}

bool ScreenshotImage::load(const std::string& path, std::string& error) {
    int w = 0, h = 0, channels = 0;
    // The 3 forces RGB output, whatever `channels` reports.
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &channels, 3);
    if (!data) {
        error = path + ": " + (stbi_failure_reason() ? stbi_failure_reason() : "cannot be read");
        return false;
    }
    width = w;
    height = h;
    rgb.assign(data, data + static_cast<size_t>(w) * h * 3);
    stbi_image_free(data);
    return true;
}

}  // namespace mud
