// Test helper for the end-to-end runs: checks the colour of a PNG file.
//
//   e2e_png_probe FILE R G B
// reads FILE (8-bit RGB or RGBA) and checks that the pixel in the middle of
// the image has the colour (R, G, B), each 0..255, within a tolerance of 8.
// Exit status 0 when it does, 1 when it does not, 2 when FILE is unreadable
// or the arguments are wrong; a line on standard error tells why.
#include <cstdio>
#include <cstdlib>

#include "tests/e2e/rgba_png.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: e2e_png_probe FILE R G B\n");
        return 2;
    }
    E2E::RgbaImage image;
    if (!E2E::ReadRgbaPng(argv[1], image))
        return 2;
    const unsigned char* p = image.At(image.width / 2, image.height / 2);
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
