// Test helper for the end-to-end runs: checks the colour of a PNG file.
//
//   e2e_png_probe FILE R G B
// reads FILE (8-bit RGB or RGBA) and checks that the pixel in the middle of
// the image has the colour (R, G, B), each 0..255, within a tolerance of 8.
// Exit status 0 when it does, 1 when it does not, 2 when FILE is unreadable
// or the arguments are wrong; a line on standard error tells why.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: e2e_png_probe FILE R G B\n");
        return 2;
    }
    png_image image;
    image.version = PNG_IMAGE_VERSION;
    image.opaque = nullptr;
    if (!png_image_begin_read_from_file(&image, argv[1])) {
        std::fprintf(stderr, "%s: cannot read the PNG file\n", argv[1]);
        return 2;
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        std::fprintf(stderr, "%s: cannot decode the PNG file\n", argv[1]);
        return 2;
    }
    const unsigned char* p = &pixels[(static_cast<std::size_t>(image.height / 2) * image.width +
                                      image.width / 2) * 4];
    int expected[3] = {std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4])};
    for (int i = 0; i < 3; ++i) {
        if (std::abs(p[i] - expected[i]) > 8) {
            std::fprintf(stderr, "%s: middle pixel is (%d, %d, %d), expected (%d, %d, %d)\n",
                         argv[1], p[0], p[1], p[2], expected[0], expected[1], expected[2]);
            return 1;
        }
    }
    return 0;
}
