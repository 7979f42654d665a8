/*
 * Loads a one-row or one-column PNG from the resource folder as an array of 32-bit pixel words:
 * the path is resolved through the registry, read whole, decoded, checked for shape and copied
 * into a new array.
 */
#include "engine/resources/color_table.h"

#include <cstring>
#include <new>
#include <vector>

#include "engine/foundation/files.h"
#include "engine/render/image_decode.h"
#include "engine/resources/resources.h"

namespace KX {

u32 LoadPNGColorTable(const char* path, u32*& table) {
    table = nullptr;
    unsigned char* data = nullptr;
    unsigned size = 0;
    if (!path)
        return 0;
    const TString full_path = Resources::Access()->ResourcePath(path);
    if (!LoadFile(full_path.c_str(), data, size, PathID::AsIs, true))
        return 0;
    std::vector<unsigned char> pixels;
    unsigned long w = 0, h = 0;
    const int result = decodePNG(pixels, w, h, data, size);
    delete[] data;
    // Rejected only when neither side is 1; a 16x1 image passes, giving count 16 and 64 bytes
    // copied.
    if (result != ImageDecode_Ok || (w != 1 && h != 1))
        return 0;
    const u32 count = static_cast<u32>(w * h);
    table = new (std::nothrow) u32[count];
    if (!table)
        return 0;
    std::memcpy(table, pixels.data(), static_cast<size_t>(count) * 4u);
    return count;
}

}  // namespace KX
