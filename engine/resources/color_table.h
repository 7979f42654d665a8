// Colour tables: one-row (or one-column) PNG images in the resource folder
// whose pixels the game and the layouts index by number.
#pragma once

#include "engine/foundation/types.h"

namespace KX {

// Reads the PNG file `path` from the resource folder (the registry's, see
// Resources::ResourcePath). When it decodes and is one pixel high or one
// pixel wide, `table` receives a new[]-allocated array of its pixels (32-bit
// RGBA words, red in the lowest byte) and the pixel count is returned; the
// caller frees it with delete[]. Otherwise `table` is null and 0 is returned.
u32 LoadPNGColorTable(const char* path, u32*& table);

}  // namespace KX
