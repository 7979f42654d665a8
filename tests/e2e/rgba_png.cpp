/*
 * Decodes a PNG file through libpng's simplified png_image interface. The header is read first,
 * then the whole image is converted to packed 8-bit RGBA in the image's pixel vector, and width
 * and height are set only once decoding succeeds.
 */
#include "tests/e2e/rgba_png.h"

#include <png.h>

#include <cstdio>

namespace E2E {

bool ReadRgbaPng(const char* path, RgbaImage& image) {
    png_image png;
    png.version = PNG_IMAGE_VERSION;
    png.opaque = nullptr;
    if (!png_image_begin_read_from_file(&png, path)) {
        std::fprintf(stderr, "%s: cannot read the PNG file\n", path);
        return false;
    }
    png.format = PNG_FORMAT_RGBA;
    image.pixels.assign(PNG_IMAGE_SIZE(png), 0);
    if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) {
        std::fprintf(stderr, "%s: cannot decode the PNG file\n", path);
        return false;
    }
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    return true;
}

}  // namespace E2E
