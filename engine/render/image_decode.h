// Whole-file image decoding to 8-bit RGBA.
//
// Both decoders take a complete file held in memory and produce a vector of
// RGBA bytes, four per pixel, rows from the top, which read as 32-bit pixels
// hold red in bits 0-7 and alpha in bits 24-31. Images without alpha decode
// with alpha 255. The decoders never read outside `data[0 .. size)` and never
// write outside the vector they fill: a truncated or corrupt file ends in an
// error result, not in a crash. They print nothing.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/foundation/types.h"

namespace KX {

// Largest side, in pixels, that the decoders accept; larger images are
// refused before any pixel memory is allocated.
constexpr unsigned long kMaxDecodedImageSide = 16384;
// Largest pixel count (width x height) the decoders accept.
constexpr unsigned long kMaxDecodedImagePixels = 32ul * 1024ul * 1024ul;

// Results of the decoders (0 means success).
enum ImageDecodeResult {
    ImageDecode_Ok = 0,
    ImageDecode_BadArguments = 1,  // null data or size 0
    ImageDecode_NotThisFormat = 2, // the signature does not match
    ImageDecode_Corrupt = 3,       // the library reported an error
    ImageDecode_TooLarge = 4,      // over the size limits above
    ImageDecode_Unsupported = 5,   // a colour layout the decoder cannot convert
};

// Decodes the PNG file `data` (`size` bytes). On success returns 0, `pixels`
// holds width x height x 4 bytes and `width`, `height` are at least 1. On
// failure returns one of the codes above; `pixels` is then empty and the sizes
// are 0. Palette, grey, 16-bit and tRNS images are all converted to RGBA.
int decodePNG(std::vector<unsigned char>& pixels, unsigned long& width, unsigned long& height,
              const unsigned char* data, size_t size);

// Decodes the JPEG file `data` (`size` bytes), baseline or progressive, grey,
// YCbCr, RGB or CMYK. Same contract as decodePNG; alpha is always 255.
int decodeJPG(std::vector<unsigned char>& pixels, unsigned long& width, unsigned long& height,
              const unsigned char* data, size_t size);

}  // namespace KX
