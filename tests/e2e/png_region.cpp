// Test helper for the end-to-end runs: counts the pixels of a PNG file's
// rectangle that are near a colour.
//
//   e2e_png_region FILE X0 Y0 X1 Y1 R G B TOLERANCE MIN_COUNT
// reads FILE (8-bit RGB or RGBA) and counts the pixels (x, y) with
// X0 <= x < X1 and Y0 <= y < Y1 (pixels, y from the top; clipped to the
// image) whose red, green and blue each lie within TOLERANCE of (R, G, B).
// Exit status 0 when at least MIN_COUNT do, 1 when fewer do, 2 when FILE is
// unreadable or the arguments are wrong; a line on standard output gives the
// count.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "tests/e2e/rgba_png.h"

int main(int argc, char** argv) {
    if (argc != 11) {
        std::fprintf(stderr, "usage: e2e_png_region FILE X0 Y0 X1 Y1 R G B TOLERANCE MIN_COUNT\n");
        return 2;
    }
    E2E::RgbaImage image;
    if (!E2E::ReadRgbaPng(argv[1], image))
        return 2;
    const int w = image.width, h = image.height;
    const int x0 = std::max(0, std::atoi(argv[2])), y0 = std::max(0, std::atoi(argv[3]));
    const int x1 = std::min(w, std::atoi(argv[4])), y1 = std::min(h, std::atoi(argv[5]));
    const int want[3] = {std::atoi(argv[6]), std::atoi(argv[7]), std::atoi(argv[8])};
    const int tolerance = std::atoi(argv[9]);
    const int min_count = std::atoi(argv[10]);
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const unsigned char* p = image.At(x, y);
            bool near = true;
            for (int i = 0; i < 3; ++i)
                near = near && std::abs(p[i] - want[i]) <= tolerance;
            count += near ? 1 : 0;
        }
    std::printf("%s: %d pixels near (%d, %d, %d) in %d,%d .. %d,%d\n", argv[1], count, want[0], want[1], want[2],
                x0, y0, x1, y1);
    return count >= min_count ? 0 : 1;
}
