/*
 * Resizes images of 32-bit pixels with several strategies that share one driver.
 * ImageScaler::Process checks the sizes, records the source and target dimensions and the source
 * step per target pixel, and allocates the target when the caller passes null. It then calls the
 * subclass's DoScale, which fills target. ImageScaler_Classic rewrites the requested sizes before
 * the shared Process, and ImageScaler_C64 remaps colours to a palette after it.
 */
#include "engine/render/image_scaler.h"

#include <cstring>
#include <new>

namespace KX {

namespace {

// One 8-bit channel; shift 0 is the lowest byte and 24 the highest.
inline u32 Channel(u32 pixel, unsigned shift) { return (pixel >> shift) & 0xFFu; }

}  // namespace

// new_width and new_height are references so that overrides can rewrite them first, and the caller
// sees the sizes actually used. A non-null target_buffer must already hold new_width x new_height
// pixels and is never freed here.
bool ImageScaler::Process(u32*& target_buffer, u32& new_width, u32& new_height, const u32* source_buffer,
                          u32 old_width, u32 old_height) {
    ok = false;
    if (!source_buffer || old_width == 0 || old_height == 0 || new_width == 0 || new_height == 0)
        return false;

    source = source_buffer;
    source_width = old_width;
    source_height = old_height;
    source_pixels = old_width * old_height;
    source_bytes = source_pixels * 4u;
    target_width = new_width;
    target_height = new_height;
    target_pixels = new_width * new_height;
    target_bytes = target_pixels * 4u;
    scale_x = static_cast<float>(target_width) / static_cast<float>(source_width);
    scale_y = static_cast<float>(target_height) / static_cast<float>(source_height);
    step_x = 1.0f / scale_x;
    // Source pixels per target pixel. Example: 640 scaled to 160 wide gives scale_x 0.25 and
    // step_x 4.
    step_y = 1.0f / scale_y;

    const bool allocated = target_buffer == nullptr;
    if (allocated) {
        target_buffer = new (std::nothrow) u32[target_pixels];
        if (!target_buffer)
            return false;
    }
    target = target_buffer;
    // Set before DoScale, so a DoScale that never clears it reports success. When it is cleared, a
    // buffer allocated here is freed and the pointer nulled.
    ok = true;
    DoScale();
    if (!ok && allocated) {
        delete[] target_buffer;
        target_buffer = nullptr;
        target = nullptr;
    }
    return ok;
}

void ImageScaler_Simple::DoScale() {
    // Exact doubling copies each source pixel into a 2x2 block and avoids float rounding.
    if (target_width == source_width * 2 && target_height == source_height * 2) {
        for (u32 y = 0; y < source_height; ++y) {
            const u32* in = source + static_cast<size_t>(y) * source_width;
            u32* out0 = target + static_cast<size_t>(y) * 2u * target_width;
            u32* out1 = out0 + target_width;
            for (u32 x = 0; x < source_width; ++x) {
                out0[2 * x] = out0[2 * x + 1] = in[x];
                out1[2 * x] = out1[2 * x + 1] = in[x];
            }
        }
        return;
    }
    for (u32 y = 0; y < target_height; ++y) {
        // Nearest source row, rounded. Example: 3 rows to 2 gives step 1.5, so y=1 reads row 2.
        // The clamp keeps any rounded index past the last row inside the image.
        u32 sy = static_cast<u32>(static_cast<float>(y) * step_y + 0.5f);
        if (sy > source_height - 1)
            sy = source_height - 1;
        const u32* in = source + static_cast<size_t>(sy) * source_width;
        u32* out = target + static_cast<size_t>(y) * target_width;
        for (u32 x = 0; x < target_width; ++x) {
            u32 sx = static_cast<u32>(static_cast<float>(x) * step_x + 0.5f);
            if (sx > source_width - 1)
                sx = source_width - 1;
            out[x] = in[sx];
        }
    }
}

void ImageScaler_BoxAvg::DoScale() {
    // The box is the step rounded, and at least 2 by 2 even when enlarging. Example: step 4.0
    // gives 4x4 boxes; step 1.3 rounds to 1 and is raised to 2.
    u32 box_w = static_cast<u32>(step_x + 0.5f);
    u32 box_h = static_cast<u32>(step_y + 0.5f);
    if (box_w < 2)
        box_w = 2;
    if (box_h < 2)
        box_h = 2;

    for (u32 y = 0; y < target_height; ++y) {
        const u32 sy = static_cast<u32>(static_cast<float>(y) * step_y + 0.5f);
        // Box rows are clipped at the bottom. When sy itself lies past the bottom, y_end is at
        // most sy and the loop adds nothing.
        const u32 y_end = sy + box_h < source_height ? sy + box_h : source_height;
        const u32 corner_y = sy < source_height ? sy : source_height - 1;
        u32* out = target + static_cast<size_t>(y) * target_width;
        for (u32 x = 0; x < target_width; ++x) {
            const u32 sx = static_cast<u32>(static_cast<float>(x) * step_x + 0.5f);
            const u32 x_end = sx + box_w < source_width ? sx + box_w : source_width;
            const u32 corner_x = sx < source_width ? sx : source_width - 1;

            // The box's top-left pixel is counted once more, so an empty box
            // (a sample point past the edge) yields that pixel alone.
            const u32 corner = source[static_cast<size_t>(corner_y) * source_width + corner_x];
            u32 r = Channel(corner, 0), g = Channel(corner, 8), b = Channel(corner, 16), a = Channel(corner, 24);
            u32 samples = 1;
            for (u32 by = sy; by < y_end; ++by) {
                const u32* row = source + static_cast<size_t>(by) * source_width;
                for (u32 bx = sx; bx < x_end; ++bx) {
                    const u32 p = row[bx];
                    r += Channel(p, 0);
                    g += Channel(p, 8);
                    b += Channel(p, 16);
                    a += Channel(p, 24);
                    ++samples;
                }
            }
            // Each channel is averaged separately with truncation. Example: red values 255, 254
            // plus the corner's 255 give 764/3 = 254.
            out[x] = (r / samples) | ((g / samples) << 8) | ((b / samples) << 16) | ((a / samples) << 24);
        }
    }
}

void ImageScaler_Crop::DoScale() {
    // Zeroed first, so the part of the target the source does not cover stays all-zero.
    std::memset(target, 0, static_cast<size_t>(target_pixels) * 4u);
    // Copies the overlapping top-left rectangle row by row; nothing is resampled.
    const u32 copy_w = source_width < target_width ? source_width : target_width;
    const u32 copy_h = source_height < target_height ? source_height : target_height;
    for (u32 y = 0; y < copy_h; ++y)
        std::memcpy(target + static_cast<size_t>(y) * target_width, source + static_cast<size_t>(y) * source_width,
                    static_cast<size_t>(copy_w) * 4u);
    step_x = static_cast<float>(target_width) / (static_cast<float>(copy_w) - 0.5f);
    step_y = static_cast<float>(target_height) / (static_cast<float>(copy_h) - 0.5f);
}

namespace {

u32 ClassicSide(u32 side) {
    if (side > 256)
        return 256;
    if (side == 256)
        return 128;
    if (side >= 128)
        return 64;
    if (side >= 64)
        return 32;
    return side;
}

}  // namespace

bool ImageScaler_Classic::Process(u32*& target_buffer, u32& new_width, u32& new_height, const u32* source_buffer,
                                  u32 old_width, u32 old_height) {
    // Rewrites the caller's sizes before the shared Process, so the caller learns the sizes
    // produced.
    new_width = ClassicSide(new_width);
    new_height = ClassicSide(new_height);
    return ImageScaler::Process(target_buffer, new_width, new_height, source_buffer, old_width, old_height);
}

bool ImageScaler_C64::Process(u32*& target_buffer, u32& new_width, u32& new_height, const u32* source_buffer,
                              u32 old_width, u32 old_height) {
    if (!ImageScaler::Process(target_buffer, new_width, new_height, source_buffer, old_width, old_height))
        return false;
    // Colours are remapped only after a successful scale, in the buffer Process returned.
    PatchColors(target_buffer, new_width, new_height);
    return true;
}

namespace {

struct PaletteEntry {
    u32 output;  // 0xRRGGBB
    u32 match;   // 0xRRGGBB
};

// Output colour and the colour a pixel is compared with. Several entries map
// intermediate shades onto one of the 16 palette colours.
constexpr PaletteEntry kC64Palette[30] = {
    {0x000000, 0x000000}, {0x00CC55, 0x33A046}, {0x00CC55, 0x00CC55}, {0xAAFF66, 0xAAFF66},
    {0x333333, 0x333333}, {0x777777, 0x777777}, {0xBBBBBB, 0xBBBBBB}, {0xFFFFFF, 0xFFFFFF},
    {0x880000, 0x880000}, {0xFF7777, 0xFF7777}, {0x0000AA, 0x0000AA}, {0x0088FF, 0x0088FF},
    {0xEEEE77, 0xEEEE77}, {0xDD8855, 0xDD8855}, {0xAAFFEE, 0xAAFFEE}, {0xCC44CC, 0xCC44CC},
    {0x664400, 0x664400}, {0x00CC55, 0x649850}, {0xAAFF66, 0xA3D78D}, {0x333333, 0x505050},
    {0xBBBBBB, 0x9F9F9F}, {0x880000, 0x744335}, {0xFF7777, 0xA37264}, {0x0000AA, 0x403385},
    {0x0088FF, 0x786BBD}, {0xEEEE77, 0xBFCC7A}, {0xDD8855, 0x7C5B30}, {0xAAFFEE, 0x7CACBA},
    {0xCC44CC, 0x7B478F}, {0x664400, 0x4F4500},
};

constexpr int kNoEntry = -1;

int AbsDiff(u32 a, u32 b) { return a > b ? static_cast<int>(a - b) : static_cast<int>(b - a); }

// The palette's 0xRRGGBB as a pixel's colour bytes (red lowest), alpha 0.
u32 HexToPixelRGB(u32 hex) { return ((hex >> 16) & 0xFFu) | (hex & 0xFF00u) | ((hex & 0xFFu) << 16); }

}  // namespace

void ImageScaler_C64::PatchColors(u32* pixels, u32 width, u32 height) {
    if (!pixels)
        return;
    // The matching state restarts with each row, so results carry along a row but not between
    // rows.
    for (u32 r = 0; r < height; ++r) {
        int best = 0;
        int second = kNoEntry;
        u32 second_distance = 19200;
        u32 last = 0;
        u32* row = pixels + static_cast<size_t>(r) * width;
        for (u32 c = 0; c < width; ++c) {
            const u32 v = row[c];
            const u32 vr = Channel(v, 0), vg = Channel(v, 8), vb = Channel(v, 16);
            // A new palette search runs only when the colour differs from last by a summed channel
            // difference over 5; otherwise the previous best and second are reused. last starts at
            // 0, so a near-black first pixel skips the search and uses entry 0.
            if (v != last) {
                const int moved = AbsDiff(vr, Channel(last, 0)) + AbsDiff(vg, Channel(last, 8)) +
                                  AbsDiff(vb, Channel(last, 16));
                if (moved > 5) {
                    u32 nearest_distance = 19200;
                    second_distance = 19200;
                    second = kNoEntry;
                    for (int i = 0; i < 30; ++i) {
                        const u32 m = kC64Palette[i].match;
                        const int dr = static_cast<int>(vr) - static_cast<int>((m >> 16) & 0xFF);
                        const int dg = static_cast<int>(vg) - static_cast<int>((m >> 8) & 0xFF);
                        const int db = static_cast<int>(vb) - static_cast<int>(m & 0xFF);
                        const u32 d = static_cast<u32>(dr * dr + dg * dg + db * db);
                        // Distances are squared RGB differences. An entry no farther than the
                        // current nearest becomes best; one that is not, but is under
                        // second_distance, becomes second. A best within 1200 ends the search and
                        // drops any second.
                        if (d < second_distance && d <= nearest_distance) {
                            best = i;
                            nearest_distance = d;
                            if (d <= 1200) {
                                second = kNoEntry;
                                break;
                            }
                        } else if (d < second_distance) {
                            second = i;
                            second_distance = d;
                        }
                    }
                    // Updated only after a search, so small drifts are measured from the colour
                    // last searched.
                    last = v;
                }
            }
            int chosen = best;
            // The second entry, when present and within 14999, replaces best in a checkerboard: (r
            // + c + 1) is odd when r + c is even. Example: in row 0, columns 0, 2 and 4 take it.
            if (second != kNoEntry && second_distance <= 14999 && ((r + c + 1) & 1u))
                chosen = second;
            // Converts the palette colour to red-lowest byte order and keeps the pixel's own
            // alpha.
            row[c] = HexToPixelRGB(kC64Palette[chosen].output) | (v & 0xFF000000u);
        }
    }
}

}  // namespace KX
