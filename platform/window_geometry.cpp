#include "platform/window_geometry.h"

namespace KX {

namespace {

using i64 = long long;

i64 Clamp64(i64 value, i64 low, i64 high) { return value < low ? low : value > high ? high : value; }

// The length of the overlap of [a0, a1) and [b0, b1); 0 when they do not meet.
i64 Overlap(i64 a0, i64 a1, i64 b0, i64 b1) {
    const i64 low = a0 > b0 ? a0 : b0;
    const i64 high = a1 < b1 ? a1 : b1;
    return high > low ? high - low : 0;
}

}  // namespace

WindowFit FitStoredWindow(int left, int top, int right, int bottom, const DisplayBounds* displays, int count,
                          int min_size, int max_size, int margin, int& out_left, int& out_top, int& out_width,
                          int& out_height) {
    const i64 width = i64(right) - left;
    const i64 height = i64(bottom) - top;
    if (width <= 0 || height <= 0)
        return WindowFit_Ignored;

    // The display that shows most of the window as it would open (at least
    // the minimum size).
    const i64 span_x = Clamp64(width, min_size, max_size);
    const i64 span_y = Clamp64(height, min_size, max_size);
    int best = -1;
    i64 best_area = 0;
    for (int d = 0; displays && d < count; ++d) {
        const DisplayBounds& b = displays[d];
        if (b.w <= 0 || b.h <= 0)
            continue;
        const i64 across = Overlap(left, i64(left) + span_x, b.x, i64(b.x) + b.w);
        const i64 down = Overlap(top, i64(top) + span_y, b.y, i64(b.y) + b.h);
        if (across >= margin && down >= margin && across * down > best_area) {
            best = d;
            best_area = across * down;
        }
    }
    const DisplayBounds* display = best >= 0 ? &displays[best] : (displays && count > 0 ? &displays[0] : nullptr);

    // The size: the allowed range, and no larger than the display.
    i64 max_w = max_size, max_h = max_size;
    if (display && display->w > 0 && display->h > 0) {
        max_w = Clamp64(display->w, min_size, max_size);
        max_h = Clamp64(display->h, min_size, max_size);
    }
    out_width = static_cast<int>(Clamp64(width, min_size, max_w));
    out_height = static_cast<int>(Clamp64(height, min_size, max_h));
    if (best < 0)
        return WindowFit_Centred;

    // The place: moved onto the display where it sticks out.
    const DisplayBounds& b = *display;
    out_left = static_cast<int>(Clamp64(Clamp64(left, i64(b.x), i64(b.x) + b.w - out_width), b.x, i64(b.x) + b.w - 1));
    out_top = static_cast<int>(Clamp64(Clamp64(top, i64(b.y), i64(b.y) + b.h - out_height), b.y, i64(b.y) + b.h - 1));
    return WindowFit_Placed;
}

}  // namespace KX
