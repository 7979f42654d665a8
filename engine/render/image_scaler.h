// Image resamplers.
//
// An ImageScaler turns a source image into a target image of another size.
// Pixels are 32-bit RGBA words (red in bits 0-7, alpha in bits 24-31), rows
// from the top, no padding between rows. A scaler object is used for one
// Process call at a time; afterwards its fields describe that call (the crop
// scaler's step_x / step_y are the texture-coordinate factor of the result).
// All float-to-integer conversions truncate.
#pragma once

#include "engine/foundation/types.h"

namespace KX {

class ImageScaler {
public:
    // Resamples the pixels of the target (already sized and validated).
    // Sets `ok` to false when it cannot finish.
    virtual void DoScale() = 0;

    virtual ~ImageScaler() = default;

    // Resamples `source` (source_width x source_height pixels) into `target`
    // at target_width x target_height. When `target` is null a buffer of
    // target_width x target_height pixels is allocated with new[] and stored
    // in `target` (the caller owns it and frees it with delete[]); it is freed
    // again and `target` reset to null when the scaling fails. A non-null
    // `target` must hold target_width x target_height pixels. The sizes are
    // in-out because a scaler may choose the target size itself. Returns false
    // for a null or empty source, an empty target or a failed allocation.
    virtual bool Process(u32*& target, u32& target_width, u32& target_height, const u32* source,
                         u32 source_width, u32 source_height);

    const u32* source = nullptr;
    u32* target = nullptr;
    u32 target_width = 0;
    u32 target_height = 0;
    u32 source_width = 0;
    u32 source_height = 0;
    u32 target_pixels = 0;  // target_width x target_height
    u32 source_pixels = 0;
    u32 target_bytes = 0;   // target_pixels x 4
    u32 source_bytes = 0;
    float scale_x = 1.0f;   // target_width / source_width
    float scale_y = 1.0f;
    float step_x = 1.0f;    // source_width / target_width
    float step_y = 1.0f;
    bool ok = false;
};

// Pixel doubling when the target is exactly twice the source in both
// directions, otherwise nearest sampling.
class ImageScaler_Simple : public ImageScaler {
public:
    void DoScale() override;
};

// Box average: each target pixel is the mean of a box of at least 2 x 2
// source pixels starting at its sample point, the box's top-left pixel
// counted twice. Neighbouring boxes overlap, which softens the image even at
// a scale of 1.
class ImageScaler_BoxAvg : public ImageScaler {
public:
    void DoScale() override;
};

// Places the source unchanged in the top-left corner of a zero-filled target.
// Afterwards step_x = target_width / (copied width - 0.5) and likewise
// step_y: the factor by which texture coordinates 0..1 must be divided so that
// they address the copied picture.
class ImageScaler_Crop : public ImageScaler {
public:
    void DoScale() override;
};

// Box average to a size it chooses itself from the requested one (callers
// pass the source size): per side, above 256 -> 256, exactly 256 -> 128,
// 128..255 -> 64, 64..127 -> 32, below 64 unchanged.
class ImageScaler_Classic : public ImageScaler_BoxAvg {
public:
    bool Process(u32*& target, u32& target_width, u32& target_height, const u32* source,
                 u32 source_width, u32 source_height) override;
};

// Box average to the requested size, then the colours are mapped to a
// 16-colour home-computer palette with ordered two-colour dithering.
class ImageScaler_C64 : public ImageScaler_BoxAvg {
public:
    bool Process(u32*& target, u32& target_width, u32& target_height, const u32* source,
                 u32 source_width, u32 source_height) override;

    // Maps `width` x `height` pixels in place to the palette; alpha is kept.
    static void PatchColors(u32* pixels, u32 width, u32 height);
};

}  // namespace KX
