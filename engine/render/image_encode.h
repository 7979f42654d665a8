// Whole-image encoding to PNG and JPEG files in memory.
//
// The counterpart of image_decode.h, used for screenshots and by the tools
// that generate image files. Input pixels are 32-bit RGBA words (red in the
// lowest byte), rows from the top. Nothing is printed.
#pragma once

#include <vector>

#include "engine/foundation/types.h"

namespace KX {

// Encodes `width` x `height` pixels as an 8-bit RGBA PNG file into `file`
// (replacing its content). False for a null or empty image or a library
// error; `file` is then empty.
bool encodePNG(std::vector<unsigned char>& file, const u32* pixels, u32 width, u32 height);

// Encodes the colour of the pixels (alpha is dropped) as a baseline JPEG file
// of `quality` 1..100 into `file`; `progressive` writes a progressive file.
// Same failure rule as encodePNG.
bool encodeJPG(std::vector<unsigned char>& file, const u32* pixels, u32 width, u32 height, int quality,
               bool progressive = false);

// Encodes the pixels as encodePNG does and makes them the whole new content
// of the file at `path` (a complete path, or relative to the working folder)
// with SaveFile: missing folders are created and the file is replaced
// atomically. False when the image cannot be encoded or the file written.
bool SavePNG(const char* path, const u32* pixels, u32 width, u32 height);

}  // namespace KX
