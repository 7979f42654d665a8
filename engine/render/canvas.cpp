/*
 * Implements a software pixel surface. SetSize owns and replaces one array of width x height
 * 32-bit pixels. Fill, FrameQ and BlitQ write into that array without bounds checks. Line clips
 * its two ends with ABRL and Intersection before stepping pixel by pixel, and Rect is four Lines.
 * Every drawing call indexes pixels[x + y * width], so width must match the array, and SetSize
 * keeps them matched by zeroing all sizes before it reallocates.
 */
#include "engine/render/canvas.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace KX {

Canvas::~Canvas() { delete[] pixels; }

// Any size change first empties the canvas, so a failed or zero-area resize leaves pixels null and
// width, height and count 0; Fill then loops zero times and Line returns at once.
bool Canvas::SetSize(u32 w, u32 h) {
    if (w == width && h == height)
        return true;
    delete[] pixels;
    pixels = nullptr;
    width = height = count = 0;
    const u64 n = static_cast<u64>(w) * h;
    // A zero area returns true with an empty canvas. An area above 32 bits returns false because
    // count is a u32: 65536 x 65536 gives 2^32.
    if (n == 0 || n > 0xFFFFFFFFull)
        return n == 0;
    pixels = new (std::nothrow) u32[static_cast<size_t>(n)];
    if (!pixels)
        return false;
    width = w;
    height = h;
    count = static_cast<u32>(n);
    return true;
}

void Canvas::Fill(u32 color) {
    for (u32 i = 0; i < count; ++i)
        pixels[i] = color;
}

void Canvas::FrameQ(int x, int y, int w, int h, u32 color) {
    u32* top = pixels + x + static_cast<size_t>(y) * width;
    // With h of 1, top and bottom are the same row and the side loop runs zero times. With w of 1,
    // both side writes hit the same column.
    u32* bottom = pixels + x + static_cast<size_t>(y + h - 1) * width;
    for (int i = 0; i < w; ++i) {
        top[i] = color;
        bottom[i] = color;
    }
    for (int row = y + 1; row <= y + h - 2; ++row) {
        pixels[x + static_cast<size_t>(row) * width] = color;
        pixels[x + w - 1 + static_cast<size_t>(row) * width] = color;
    }
}

void Canvas::BlitQ(int x, int y, int w, int h, const u32* source) {
    // Rows of source are w pixels apart and rows of the canvas are width pixels apart, so each
    // memcpy moves exactly one row.
    for (int row = 0; row < h; ++row)
        std::memcpy(pixels + x + static_cast<size_t>(y + row) * width,
                    source + static_cast<size_t>(row) * w, sizeof(u32) * static_cast<size_t>(w));
}

int Canvas::ABRL(int x, int y) const {
    int code = 0;
    if (x < 0)
        code |= 1;
    if (x >= static_cast<int>(width))
        code |= 2;
    if (y < 0)
        code |= 4;
    if (y >= static_cast<int>(height))
        code |= 8;
    return code;
}

// The order of the two moves matters. On a 10 x 10 canvas, (-4, 2) towards (6, 7) is inside
// vertically, then x < 0 gives y += 5 * 4 / 10 = 2, so it becomes (0, 4). Integer division
// truncates, so the result can land one pixel off the exact crossing.
void Canvas::Intersection(int& x, int& y, int x_other, int y_other) const {
    const int max_x = static_cast<int>(width) - 1;
    const int max_y = static_cast<int>(height) - 1;
    // Vertical first: slide along the line to the top or bottom edge.
    if (y > max_y && y != y_other) {
        x += (x_other - x) * (max_y - y) / (y_other - y);
        y = max_y;
    } else if (y < 0 && y != y_other) {
        x += (x_other - x) * (0 - y) / (y_other - y);
        y = 0;
    }
    // Then horizontal: slide to the left or right edge.
    if (x > max_x && x != x_other) {
        y += (y_other - y) * (max_x - x) / (x_other - x);
        x = max_x;
    } else if (x < 0 && x != x_other) {
        y += (y_other - y) * (0 - x) / (x_other - x);
        x = 0;
    }
}

void Canvas::Line(int x0, int y0, int x1, int y1, u32 color) {
    if (!pixels)
        return;
    const int code0 = ABRL(x0, y0);
    const int code1 = ABRL(x1, y1);
    // Two outside ends return at once, even when the segment crosses the canvas from one side to
    // another.
    if (code0 && code1)
        return;
    if (code0 || code1) {
        Intersection(x0, y0, x1, y1);
        // Each end is moved towards the other. If either end is still outside after its two moves,
        // for example because the line passes beside a corner, nothing is drawn.
        Intersection(x1, y1, x0, y0);
        if (ABRL(x0, y0) || ABRL(x1, y1))
            return;
    }
    const int dx = std::abs(x1 - x0);
    const int dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1;
    const int sy = y0 < y1 ? 1 : -1;
    // dy is negative, so err tracks both axes. Trace for (0,0) to (3,1): err starts at 2, and the
    // pixels plotted are (0,0), (1,0), (2,1), (3,1). The step to (2,1) moves both x and y because
    // e2 = 2 lies between dy and dx.
    int err = dx + dy;
    for (;;) {
        pixels[x0 + static_cast<size_t>(y0) * width] = color;
        if (x0 == x1 && y0 == y1)
            break;
        const int e2 = 2 * err;
        if (e2 > dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 < dx) {
            err += dx;
            y0 += sy;
        }
    }
}

// Each side is clipped on its own, so a partly visible rectangle keeps its visible sides. Each
// corner is written twice.
void Canvas::Rect(int x0, int y0, int x1, int y1, u32 color) {
    Line(x0, y0, x1, y0, color);
    Line(x1, y0, x1, y1, color);
    Line(x1, y1, x0, y1, color);
    Line(x0, y1, x0, y0, color);
}

}  // namespace KX
