// Textures: resource payloads decoded from PNG or JPEG files.
//
// The resource registry creates a Texture2D per "textures" entry, hands it
// the entry's parameters (ApplyParameters) and then the whole file
// (CreateFromData). CreateFromData decodes the image to 32-bit RGBA (red in
// the lowest byte), applies the processing the parameters ask for
// (premultiplied alpha, pixel doubling, named manipulators), adapts the image
// to what OpenGL accepts (power-of-two padding with a texture-coordinate
// factor, the maximum size, the optional down_scale reduction) and uploads it
// through RAL. Sleep() releases only the OpenGL texture; the registry calls
// CreateFromData again on wake-up and the parameters applied at the first
// load stay in force.
//
// What must stay true: `width` and `height` are the picture's size as users
// lay it out (after decoding and enlargement); padding, size limits and
// down_scale change only what is uploaded, and uv_factor makes texture
// coordinates 0..1 address exactly the picture.
#pragma once

#include "engine/foundation/types.h"
#include "engine/render/gl_object.h"
#include "engine/render/ral.h"

namespace KX {

class FileData;

// Premultiplies `count` pixels in place: alpha 255 stays, alpha 0 makes the
// pixel 0, otherwise each of red, green, blue becomes (c * (a + 1)) >> 8.
void PremultipyAlpha(u32* pixels, u32 count);

class Texture : public GLObject {
public:
    Texture() = default;
    // Deletes the OpenGL texture if created.
    ~Texture() override;

    // RAL::DeleteTextures of `id` when it is not 0 (id becomes 0).
    void Delete() override;
    // Generates an OpenGL texture name when `id` is 0; true when `id` is set.
    bool Create() override;
    // Reads "filter", "repeat", "manipulator", "down_scale" and "premultiply"
    // (by name hash) in order; later parameters override earlier ones; slots
    // with other names (or empty ones) are ignored. A mipmapped filter falls
    // back to linear without mipmaps when RAL::SupportsMipmapping() is false.
    void ApplyParameters(const ResourceParameter* parameters, unsigned count) override;

    u32 width = 0;             // picture size in pixels (before padding / reduction)
    u32 height = 0;
    int filter = RAL::Filter_Linear;      // RAL::TextureFilter
    int wrap = RAL::Wrap_ClampToEdge;     // RAL::TextureWrap
    float uv_factor[3] = {1.0f, 1.0f, 1.0f};  // texture-coordinate divisor of a padded texture
    bool uses_uv_factor = false;          // padded: binds with uv_factor
    bool mipmaps = false;                 // mipmaps generated at upload
    bool premultiply = false;             // colour multiplied by alpha after decoding (not JPEG)
    int upscale = 0;                      // integer enlargement after decoding; 0 = none
    u32 down_scale = 1;                   // reduction divisor at upload; below 2 = none
    u32 manipulator = 0;                  // hash of the manipulator name; 0 = none
    u32 uploaded_width = 0;               // size last sent to OpenGL (0 before the first upload)
    u32 uploaded_height = 0;
};

class Texture2D : public Texture {
public:
    // `resource_id` is the identifier of the owning resource; it is not kept.
    explicit Texture2D(u32 resource_id);

    // Binds the texture through RAL, with uv_factor when the texture is padded.
    void Bind() override;

    // Builds the OpenGL texture from a PNG or JPEG file (type taken from the
    // file name). False when the type is neither, the image does not decode or
    // is empty, or no OpenGL texture name can be had; `width`/`height` and the
    // parameters are then unchanged. Needs the OpenGL context current (or a
    // stand-in table installed in KX::gl).
    bool CreateFromData(const FileData& file);

    // The same from a file image in memory: `data` holds `size` bytes of a
    // PNG file, or of a JPEG file when `is_jpeg` is true.
    bool CreateFromMemory(const unsigned char* data, u32 size, bool is_jpeg);

    // The processing and upload steps on an already decoded picture:
    // `pixels` (w x h RGBA words, new[]-allocated) is taken over and freed.
    // `from_jpeg` disables premultiplication.
    bool CreateFromPixels(u32* pixels, u32 w, u32 h, bool from_jpeg);
};

}  // namespace KX
