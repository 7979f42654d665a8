// ZubrikTools contact sheet — pictures laid out as labelled thumbnails in a
// grid on a dark background (docs/screens.png shows the game's screens this
// way; tools/screens_tour.sh takes them).
//
// Layout: `columns` columns (fewer when there are fewer pictures) of cells
// `thumb_width` pixels wide, in reading order, with kSheetGutter pixels
// around and between them. A cell's picture box has the aspect of the first
// picture; every picture is fitted into it (centred, aspect kept) inside a
// one-pixel frame. With a caption font, the caption is centred below the
// box in a band of kCaptionBand x the font's pixel size; a caption wider
// than the box is shortened with "...". Without a font there is no band.
#pragma once

#include <string>
#include <vector>

#include "tools/gen_textures/image.h"

namespace ZubrikTools {

constexpr int kSheetGutter = 24;          // pixels around and between cells
constexpr int kCaptionPixels = 20;        // caption font size, pixels
constexpr float kCaptionBand = 2.0f;      // caption band height / font size
constexpr int kMaxSheetColumns = 16;
constexpr int kMinThumbWidth = 16;        // pixels
constexpr int kMaxThumbWidth = 1920;      // pixels

struct SheetPicture {
    std::string path;     // a PNG file (or JPEG, named *.jpg)
    std::string caption;  // UTF-8, may be empty
};

struct SheetOptions {
    std::string font_path;  // TrueType/OpenType file; empty: no captions
    int columns = 4;
    int thumb_width = 480;  // pixels
};

// Reads the command line of zubrik-screens-sheet without the program name:
//   [--font FILE] [--columns N] [--width PIXELS] OUT.png PICTURE CAPTION...
// False, with the reason in `error`, for an unknown option, an option
// without its value, a number that is not a whole number in its range
// (columns 1..kMaxSheetColumns, width kMinThumbWidth..kMaxThumbWidth), no
// output, no picture, or a picture without its caption.
bool ParseSheetArguments(const std::vector<std::string>& args, SheetOptions& options, std::string& out_path,
                         std::vector<SheetPicture>& pictures, std::string& error);

// Where the cells of a sheet of `count` (> 0) pictures go; `box_height` is
// the height of a cell's picture box, `band` that of its caption band.
struct SheetLayout {
    int columns = 1, rows = 1, box_width = 1, box_height = 1, band = 0;
    int width = 1, height = 1;  // of the whole sheet, pixels
    int CellX(int index) const { return kSheetGutter + (index % columns) * (box_width + kSheetGutter); }
    int CellY(int index) const { return kSheetGutter + (index / columns) * (box_height + band + kSheetGutter); }
};
SheetLayout LayoutSheet(int count, const SheetOptions& options, int first_width, int first_height, int band);

// Draws the sheet of `pictures` (at least one) into `sheet`. False, with the
// reason in `error` and `sheet` unchanged, when a picture cannot be read or
// the font cannot be opened.
bool DrawContactSheet(const std::vector<SheetPicture>& pictures, const SheetOptions& options, Image& sheet,
                      std::string& error);

}  // namespace ZubrikTools
