// Test helper for the end-to-end runs: a PNG file's pixels as 8-bit RGBA.
#pragma once

#include <cstddef>
#include <vector>

namespace E2E {

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;  // 4 bytes a pixel, rows from the top

    // The red, green, blue and alpha of pixel (x, y), y from the top.
    // Precondition: 0 <= x < width, 0 <= y < height.
    const unsigned char* At(int x, int y) const {
        return &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
    }
};

// Reads the 8-bit RGB or RGBA PNG file `path` into `image`. False, with a
// line on standard error, when the file cannot be read or decoded.
bool ReadRgbaPng(const char* path, RgbaImage& image);

}  // namespace E2E
