#include "engine/render/texture.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "engine/foundation/files.h"
#include "engine/foundation/hash.h"
#include "engine/foundation/utils.h"
#include "engine/render/image_decode.h"
#include "engine/render/image_scaler.h"
#include "engine/render/texture_manipulators.h"
#include "engine/foundation/resource_parameter.h"

namespace KX {

// Pixels are red in the lowest byte and alpha in the top byte; fully opaque pixels are skipped
// unchanged.
void PremultipyAlpha(u32* pixels, u32 count) {
    if (!pixels)
        return;
    for (u32 i = 0; i < count; ++i) {
        const u32 p = pixels[i];
        const u32 a = p >> 24;
        if (a == 255)
            continue;
        if (a == 0) {
            pixels[i] = 0;
            continue;
        }
        // Multiplying by a + 1 and shifting by 8 keeps each result within a byte. Example: alpha
        // 128 and red 200 give (200 * 129) >> 8 = 100; alpha 254 and 255 give 254.
        const u32 r = ((p & 0xFFu) * (a + 1)) >> 8;
        const u32 g = (((p >> 8) & 0xFFu) * (a + 1)) >> 8;
        const u32 b = (((p >> 16) & 0xFFu) * (a + 1)) >> 8;
        pixels[i] = r | (g << 8) | (b << 16) | (a << 24);
    }
}

// ---------------------------------------------------------------- Texture

Texture::~Texture() { Delete(); }

void Texture::Delete() {
    if (id != 0)
        RAL::DeleteTextures(1, &id);
}

bool Texture::Create() {
    // A name is generated only when there is none yet, so a reload reuses the existing texture
    // name.
    if (id == 0)
        RAL::GenTextures(1, &id);
    return id != 0;
}

void Texture::ApplyParameters(const ResourceParameter* parameters, unsigned count) {
    if (!parameters)
        return;
    for (unsigned i = 0; i < count; ++i) {
        const ResourceParameter& p = parameters[i];
        switch (p.name_hash) {
        // Parameters are matched by hash. An unknown filter value leaves filter and mipmaps as
        // they were, but they still go through the mipmap support check below.
        case HashOf("filter"):
            switch (p.value_hash) {
            case HashOf("nearest"):
                filter = RAL::Filter_Nearest;
                mipmaps = false;
                break;
            case HashOf("bilinear"):
            case HashOf("default"):
                filter = RAL::Filter_Linear;
                mipmaps = false;
                break;
            case HashOf("bilinear2x"):
                filter = RAL::Filter_Linear;
                mipmaps = false;
                // Only "bilinear2x" sets upscale and no other value clears it, so a later
                // "bilinear" parameter keeps the doubling.
                upscale = 2;
                break;
            case HashOf("bilinear_mipmap"):
                filter = RAL::Filter_LinearMipmapNearest;
                mipmaps = true;
                break;
            case HashOf("trilinear_mipmap"):
                filter = RAL::Filter_LinearMipmapLinear;
                mipmaps = true;
                break;
            default:
                break;
            }
            // Example: "trilinear_mipmap" on a layer without mipmapping ends as a linear filter
            // without mipmaps.
            if (mipmaps && !RAL::SupportsMipmapping()) {
                filter = RAL::Filter_Linear;
                mipmaps = false;
            }
            break;
        case HashOf("repeat"):
            // Values other than "repeat" and "clamp" leave wrap as it was.
            if (p.value_hash == HashOf("repeat"))
                wrap = RAL::Wrap_Repeat;
            else if (p.value_hash == HashOf("clamp"))
                wrap = RAL::Wrap_ClampToEdge;
            break;
        case HashOf("manipulator"):
            manipulator = p.value_hash;
            break;
        case HashOf("down_scale"): {
            // A negative divisor makes no sense; it counts as "no reduction".
            const int divisor = std::atoi(p.value.c_str());
            // atoi gives 0 for text that is not a number. "3" gives 3 and "-2" gives 0. Both 0 and
            // 1 mean no reduction, because the upload only reduces at 2 or more.
            down_scale = divisor > 0 ? static_cast<u32>(divisor) : 0u;
            break;
        }
        case HashOf("premultiply"):
            // Any value other than "true" turns premultiplication off.
            premultiply = p.value_hash == HashOf("true");
            break;
        default:
            break;
        }
    }
}

// ---------------------------------------------------------------- Texture2D

Texture2D::Texture2D(u32 resource_id) { (void)resource_id; }

void Texture2D::Bind() {
    if (uses_uv_factor)
        RAL::TexBind2D(id, uv_factor);
    else
        RAL::TexBind2D(id);
}

bool Texture2D::CreateFromData(const FileData& file) {
    if (file.type == FileType::PNG)
        return CreateFromMemory(file.data, file.size, false);
    if (file.type == FileType::JPEG)
        return CreateFromMemory(file.data, file.size, true);
    return false;
}

bool Texture2D::CreateFromMemory(const unsigned char* data, u32 size, bool is_jpeg) {
    std::vector<unsigned char> decoded;
    unsigned long w = 0, h = 0;
    const int result = is_jpeg ? decodeJPG(decoded, w, h, data, size) : decodePNG(decoded, w, h, data, size);
    if (result != ImageDecode_Ok || w == 0 || h == 0)
        return false;
    // The buffer is new[]-allocated because CreateFromPixels frees it with delete[]. With nothrow,
    // a failed allocation returns false. Example: a 64x32 image copies 2048 words, 8192 bytes.
    u32* pixels = new (std::nothrow) u32[static_cast<size_t>(w) * h];
    if (!pixels)
        return false;
    std::memcpy(pixels, decoded.data(), static_cast<size_t>(w) * h * 4u);
    return CreateFromPixels(pixels, static_cast<u32>(w), static_cast<u32>(h), is_jpeg);
}

namespace {

// Owns the working image of one upload; the buffer is new[]-allocated and may
// be swapped for a resampled one.
struct WorkingImage {
    u32* pixels = nullptr;
    u32 w = 0;
    u32 h = 0;
    ~WorkingImage() { delete[] pixels; }

    // Resamples with `scaler` to (new_w, new_h). On failure (allocation) the
    // image stays as it was and false is returned.
    bool Resample(ImageScaler& scaler, u32 new_w, u32 new_h) {
        u32* out = nullptr;
        // On failure `out` is not taken, and the buffer and size stay as they were.
        if (!scaler.Process(out, new_w, new_h, pixels, w, h))
            return false;
        delete[] pixels;
        pixels = out;
        w = new_w;
        h = new_h;
        return true;
    }
};

// Example: 256 & 255 = 0 is a power of two; 96 & 95 = 64 is not. Zero is excluded explicitly.
bool IsPowerOf2(u32 v) { return v != 0 && (v & (v - 1)) == 0; }

}  // namespace

bool Texture2D::CreateFromPixels(u32* pixels, u32 w, u32 h, bool from_jpeg) {
    // The buffer is handed to the working image before the checks, so it is freed on every return,
    // including a failed Create.
    WorkingImage image;
    image.pixels = pixels;
    image.w = w;
    image.h = h;
    if (!pixels || w == 0 || h == 0)
        return false;
    if (!Create())
        return false;

    // JPEG pictures skip this step.
    if (premultiply && !from_jpeg)
        PremultipyAlpha(image.pixels, image.w * image.h);

    if (upscale != 0) {
        ImageScaler_Simple doubler;
        // The result is ignored: if resampling fails, the original size stays and width/height
        // record it. Example: 100x50 with upscale 2 becomes 200x100.
        image.Resample(doubler, image.w * static_cast<u32>(upscale), image.h * static_cast<u32>(upscale));
    }
    // Taken before manipulators, padding and reductions, so these keep the picture's size as users
    // lay it out.
    width = image.w;
    height = image.h;

    // A manipulator may change these for this upload only.
    const int saved_filter = filter;
    const int saved_wrap = wrap;
    const bool saved_mipmaps = mipmaps;
    const u32 saved_down_scale = down_scale;
    // The image is passed by reference, so a manipulator can swap the buffer and size that every
    // later step uses.
    texture_manipulators.Apply(this, image.w, image.h, image.pixels);

    const bool square_needed = mipmaps && !RAL::SupportsNonSquareMipmaps();
    bool pot_needed = (mipmaps && !RAL::SupportsNPOTMipmapGeneration()) || !RAL::SupportsNPOTTextures();
    if (wrap == RAL::Wrap_Repeat && !RAL::SupportsNPOTRepeat())
        pot_needed = true;

    // Bound without a factor: the factor (if any) is decided by the padding.
    uses_uv_factor = false;
    uv_factor[0] = uv_factor[1] = uv_factor[2] = 1.0f;
    // The texture is bound before the filter, mipmap and wrap calls, which act on the bound
    // texture.
    Bind();
    RAL::TexFilter2D(filter);
    RAL::TexGenMipmaps2D(mipmaps);
    RAL::TexWrap2D(wrap, wrap);

    // Example: a 300x200 picture without NPOT support is padded. If square textures are needed and
    // the rounded sizes are 512 and 256, both become 512.
    if ((pot_needed && (!IsPowerOf2(image.w) || !IsPowerOf2(image.h))) || (square_needed && image.w != image.h)) {
        u32 new_w = NextPowerOf2(image.w);
        u32 new_h = NextPowerOf2(image.h);
        if (square_needed) {
            const u32 side = new_w > new_h ? new_w : new_h;
            new_w = new_h = side;
        }
        ImageScaler_Crop crop;
        if (image.Resample(crop, new_w, new_h)) {
            uses_uv_factor = true;
            uv_factor[0] = crop.step_x;
            uv_factor[1] = crop.step_y;
            uv_factor[2] = 1.0f;
            // The texture is already bound; give the render layer its factor
            // now, or a draw right after creation would bind nothing new and
            // use the picture without it.
            RAL::SetUVFactor(uv_factor);
        }
    }

    const u32 max_w = RAL::MaxTextureWidth();
    const u32 max_h = RAL::MaxTextureHeight();
    // Example: a 4096x1000 image with a 2048x2048 limit is box-averaged to 2048x1000.
    if (image.w > max_w || image.h > max_h) {
        ImageScaler_BoxAvg box;
        image.Resample(box, image.w < max_w ? image.w : max_w, image.h < max_h ? image.h : max_h);
    }

    RAL::GetError();
    // A reduction that would leave no pixels is not made.
    if (down_scale >= 2 && image.w >= 128 && image.h >= 128 && image.w / down_scale > 0 &&
        image.h / down_scale > 0) {
        ImageScaler_BoxAvg box;
        image.Resample(box, image.w / down_scale, image.h / down_scale);
    }
    RAL::ConvertPixels(static_cast<int>(image.w), static_cast<int>(image.h), RAL::Format_RGBA, RAL::Type_UnsignedByte,
                       image.pixels);
    RAL::TexImage2D(RAL::Format_RGBA, static_cast<int>(image.w), static_cast<int>(image.h), RAL::Type_UnsignedByte,
                    image.pixels);
    // After padding or reduction these differ from width and height.
    uploaded_width = image.w;
    uploaded_height = image.h;
    RAL::GetError();

    // Restored only after the upload, so a manipulator's settings shape this texture's OpenGL
    // state but are not kept for the next CreateFromData.
    filter = saved_filter;
    wrap = saved_wrap;
    mipmaps = saved_mipmaps;
    down_scale = saved_down_scale;
    return true;
}

}  // namespace KX
