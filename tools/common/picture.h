// Pictures for the contact-sheet tools: a PNG or JPEG file read into a
// drawing canvas, and a picture drawn shrunk (or grown) into a box of a
// canvas.
#pragma once

#include <string>

#include "tools/gen_textures/image.h"

namespace ZubrikTools {

// Reads the PNG file at `path` (a JPEG one when the name ends in ".jpg")
// into `out`, colours and alpha in [0, 1]. False, with `out` unchanged, when
// the file is missing, empty or cannot be decoded.
bool LoadPicture(const std::string& path, Image& out);

// Draws `picture` scaled to fit a w x h box at (x, y) of `sheet`, centred,
// keeping its aspect; when it shrinks, each target pixel is the
// alpha-weighted average of the source pixels it covers. Pixels outside the
// sheet are skipped.
void DrawFitted(Image& sheet, const Image& picture, int x, int y, int w, int h);

}  // namespace ZubrikTools
