/*
 * Holds the global manipulator registry and the two built-in image filters. Install takes
 * ownership of heap-allocated manipulators. Apply runs every entry whose hash matches the
 * texture's manipulator hash, in list order, and each entry gets the buffer and size the previous
 * one left.
 */
#include "engine/render/texture_manipulators.h"

#include "engine/foundation/hash.h"
#include "engine/render/image_scaler.h"
#include "engine/render/ral.h"
#include "engine/render/texture.h"

namespace KX {

TextureManipulators texture_manipulators;

// A null name is hashed as the empty string.
TextureManipulator::TextureManipulator(const char* name) : name_hash(GenerateHashFromString(name ? name : "")) {}

TextureManipulator_C64::TextureManipulator_C64() : TextureManipulator("c64") {}

void TextureManipulator_C64::DoApply(Texture* texture, u32& width, u32& height, u32*& pixels) {
    if (texture) {
        texture->filter = RAL::Filter_Nearest;
        texture->mipmaps = false;
    }
    u32 new_w, new_h;
    // Example: 320x200 has height below 256 and becomes 160x200; 320x256 becomes 106x170 (256 *
    // 2/3 truncated).
    if (width < 300 || height < 256) {
        new_w = width / 2;
        new_h = height;
    } else {
        new_w = width / 3;
        new_h = static_cast<u32>(static_cast<double>(height) * 0.6666666666666666);
    }
    ImageScaler_C64 scaler;
    u32* out = nullptr;
    if (!scaler.Process(out, new_w, new_h, pixels, width, height))
        return;  // too small to reduce, or out of memory: the image stays
    // The old buffer is freed only after Process succeeds, so a failure leaves the image and the
    // texture's new filter in place.
    delete[] pixels;
    pixels = out;
    width = new_w;
    height = new_h;
}

TextureManipulator_BlackTrans::TextureManipulator_BlackTrans() : TextureManipulator("blacktrans") {}

void TextureManipulator_BlackTrans::DoApply(Texture*, u32& width, u32& height, u32*& pixels) {
    if (!pixels)
        return;
    const u32 count = width * height;
    for (u32 i = 0; i < count; ++i) {
        const u32 p = pixels[i];
        const u32 r = p & 0xFFu, g = (p >> 8) & 0xFFu, b = (p >> 16) & 0xFFu;
        // Black of any alpha becomes fully 0. Otherwise, a dark pixel with red 5, green 20 and
        // blue 30 keeps its colour and gets alpha 30.
        if ((p & 0x00FFFFFFu) == 0)
            pixels[i] = 0;
        else if (r <= 11 && g <= 41 && b <= 41)
            pixels[i] = (p & 0x00FFFFFFu) | (b << 24);
    }
}

bool TextureManipulators::Install(TextureManipulator* manipulator) {
    if (!manipulator)
        return false;
    if (!manipulators.Add(manipulator)) {
        // Deleted on failure so that ownership passes in every case and the caller never frees it.
        delete manipulator;
        return false;
    }
    return true;
}

void TextureManipulators::Clear() { manipulators.Clear(); }

void TextureManipulators::Apply(Texture* texture, u32& width, u32& height, u32*& pixels) {
    if (!texture || texture->manipulator == 0)
        return;
    for (u32 i = 0; i < manipulators.count; ++i)
        if (manipulators[i]->name_hash == texture->manipulator)
            manipulators[i]->Apply(texture, width, height, pixels);
}

}  // namespace KX
