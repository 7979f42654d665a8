// KX::Canvas — a software drawing surface of 32-bit pixels in memory.
//
// Pixels are opaque 32-bit values written as given (no blending, no colour
// format). Pixel (x, y) is pixels[x + y * width], top row first. The canvas
// owns its pixels. The "Q" operations are unchecked: the caller keeps their
// rectangles inside the canvas. Line and Rect clip against the canvas.
#pragma once

#include "engine/foundation/types.h"

namespace KX {

class Canvas {
public:
    // An empty canvas: no pixels, size 0 x 0.
    Canvas() = default;
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // Resizes to w x h. Nothing happens when the size is unchanged (the pixels
    // are kept); otherwise the old pixels are released and new ones allocated,
    // with undefined contents until filled. Returns false (and leaves an empty
    // canvas) when the pixels cannot be allocated.
    bool SetSize(u32 w, u32 h);
    // Every pixel becomes `color`.
    void Fill(u32 color);
    // Outline of the w x h rectangle with top-left pixel (x, y). Unchecked;
    // w and h must be at least 1.
    void FrameQ(int x, int y, int w, int h, u32 color);
    // Copies h rows of w pixels (rows adjacent in `source`) with the top-left
    // at (x, y), overwriting. Unchecked.
    void BlitQ(int x, int y, int w, int h, const u32* source);
    // Outcode of (x, y): bit 0 x < 0, bit 1 x >= width, bit 2 y < 0,
    // bit 3 y >= height; 0 = inside.
    int ABRL(int x, int y) const;
    // Moves (x, y) along the line towards (x_other, y_other) onto the canvas
    // border: first vertically, then horizontally, with integer arithmetic.
    void Intersection(int& x, int& y, int x_other, int y_other) const;
    // Line from (x0, y0) to (x1, y1), both ends included. Nothing is drawn when
    // both ends lie outside the canvas; a line with one end outside is clipped.
    void Line(int x0, int y0, int x1, int y1, u32 color);
    // The four lines of the rectangle with corners (x0, y0) and (x1, y1).
    void Rect(int x0, int y0, int x1, int y1, u32 color);

    u32* pixels = nullptr;  // row after row, top first
    u32 width = 0;
    u32 height = 0;
    u32 count = 0;          // width x height
};

}  // namespace KX
