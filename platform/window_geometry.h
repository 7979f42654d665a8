// Fitting a stored window geometry to the displays there are now.
//
// The window's last position and size come back from "settings.dat" as four
// integers that anyone may have edited (or that another machine with other
// displays wrote). FitStoredWindow turns them into a window that opens on a
// display, whatever they hold: all arithmetic on them is 64-bit, so extreme
// values cannot overflow. Pure: no window system is needed, which is why it
// lives apart from OS4Window.
#pragma once

namespace KX {

// One display's area in desktop pixels.
struct DisplayBounds {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

enum WindowFit : int {
    WindowFit_Ignored = 0,  // no usable geometry: open with the default size, centred
    WindowFit_Placed = 1,   // open at out_left, out_top
    WindowFit_Centred = 2,  // the stored place is on no display: centre the window
};

// Fits the stored rectangle (`left`, `top`, `right`, `bottom`, exclusive
// right and bottom) to `displays` (`count` entries, the first the primary).
// A rectangle without width or height is Ignored. Otherwise the size is
// clamped to [min_size, max_size] and to the display the window (at that
// size) overlaps most (the primary when it overlaps none by `margin` pixels
// in both directions; the result is then Centred on it). A window that stays Placed
// is moved the least needed to lie wholly on its display (when it is larger
// than the display, its top-left corner is on the display). `out_width` and
// `out_height` are set for Placed and Centred, `out_left` and `out_top` for
// Placed.
WindowFit FitStoredWindow(int left, int top, int right, int bottom, const DisplayBounds* displays, int count,
                          int min_size, int max_size, int margin, int& out_left, int& out_top, int& out_width,
                          int& out_height);

}  // namespace KX
