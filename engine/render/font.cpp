/*
 * Turns a font file into drawable text through FreeType. CreateFromMemory runs Build, which copies
 * the file, opens a face at 1.5 times `size` and renders characters 32 to 127 into one atlas
 * texture described by `glyphs`. Other characters get their own texture on first use, kept in 256
 * buckets chosen by the last byte of their UTF-8 sequence. Text walks a string, wraps at spaces
 * and batches six vertices per glyph, drawing when the texture changes, the buffer fills, or the
 * call ends outside a batch. All fonts share one FreeType library through a reference count.
 */
#include "engine/render/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/foundation/files.h"
#include "engine/foundation/hash.h"
#include "engine/foundation/utils.h"
#include "engine/render/ral.h"
#include "engine/render/texture.h"
#include "engine/foundation/resource_parameter.h"

namespace KX {

// The opaque handles of font.h: FreeType's objects, known to this file only.
struct FontLibrary {
    FT_Library handle = nullptr;
};
struct FontFace {
    FT_Face handle = nullptr;
};
struct GlyphBitmap {
    FT_BitmapGlyph handle = nullptr;
};

// Shared by every Font: AcquireLibrary creates it for the first creation, and Delete ends it when
// the count drops to zero.
FontLibrary* Font::library = nullptr;
s32 Font::library_reference_count = 0;

namespace {

// Stands in for a limit when max_width or max_height is not positive, so no realistic text wraps
// or stops.
constexpr float kNoLimit = 10000000.0f;
constexpr unsigned kDefaultMaxChars = 10000;
// Matches the u8 last_byte used as bucket index, so every possible byte has a bucket.
constexpr u32 kBucketCount = 256;

// Reads one UTF-8 character whose lead byte (>= 0x80) is at *p, advancing *p
// past it. Continuation bytes are not checked; a terminating 0 inside the
// sequence ends the text: the function then returns false with *p on the 0.
bool DecodeUTF8(const char*& p, u32& code, u8& last_byte) {
    // Example: the bytes 0xC3 0xA9 take the two-byte branch. code starts as 0x03, then becomes
    // (0x03 << 6) + 0x29 = 0xE9, and last_byte ends as 0xA9.
    const u8 lead = static_cast<u8>(*p++);
    int follow;
    if ((lead & 0xE0) == 0xC0) {
        follow = 1;
        code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        follow = 2;
        code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        follow = 3;
        code = lead & 0x07;
    } else {
        // A byte that matches no lead pattern is still consumed together with one following byte,
        // keeping six of its bits, so the walk always moves forward.
        follow = 1;
        code = lead & 0x3F;
    }
    last_byte = lead;
    for (int i = 0; i < follow; ++i) {
        const u8 c = static_cast<u8>(*p);
        if (c == 0)
            return false;
        ++p;
        code = (code << 6) + (c & 0x3F);
        last_byte = c;
    }
    return true;
}

// One colour channel of a gradient: a + (b - a) * num / den, truncated; a
// zero divisor counts as a fraction of 0.
int Lerp(int a, int b, int num, int den) {
    if (den == 0)
        return a;
    // The result is truncated towards zero; Lerp(0, 255, 1, 2) gives 127.
    return static_cast<int>(static_cast<float>(a) +
                            static_cast<float>(b - a) * static_cast<float>(num) / static_cast<float>(den));
}

void ParseColor(const TString& value, u8* out) {
    // c starts as opaque white, and out always receives exactly four bytes.
    unsigned char c[4] = {255, 255, 255, 255};
    Vector4D<unsigned char>::SetFromHTML(value.c_str(), c);
    std::memcpy(out, c, 4);
}

// Writes one glyph bitmap coverage value (0..255) of row r, column c.
u8 Coverage(const FT_Bitmap& bitmap, unsigned r, unsigned c) {
    // The row offset is computed as a signed long because a FreeType bitmap pitch can be negative.
    // A mono bitmap packs eight pixels per byte, highest bit first: column 10 reads byte 1 with
    // mask 0x20.
    const unsigned char* row = bitmap.buffer + static_cast<long>(r) * bitmap.pitch;
    if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
        return (row[c >> 3] & (0x80 >> (c & 7))) ? 255 : 0;
    return row[c];
}

}  // namespace

// The argument is ignored; the font stays empty until CreateFromMemory or CreateFromData.
Font::Font(u32) {}

Font::~Font() { Delete(); }

// Parameters are matched by the hash of their name, and unknown names are ignored. Size, bold,
// shadow and colours shape the atlas only when set before creation.
void Font::ApplyParameters(const ResourceParameter* parameters, unsigned count) {
    if (!parameters)
        return;
    for (unsigned i = 0; i < count; ++i) {
        const ResourceParameter& p = parameters[i];
        const char* text = p.value.c_str();
        switch (p.name_hash) {
        case HashOf("size"):
            // A negative or non-numeric size becomes 0, which OpenFace later rejects.
            size = static_cast<u32>(std::atoi(text) > 0 ? std::atoi(text) : 0);
            break;
        case HashOf("color"):
            ParseColor(p.value, color);
            // A plain colour also resets end_color, so a gradient needs end_color to come after
            // color in the list.
            std::memcpy(end_color, color, 4);
            break;
        case HashOf("mid_color"):
            ParseColor(p.value, mid_color);
            break;
        case HashOf("end_color"):
            ParseColor(p.value, end_color);
            break;
        case HashOf("shadow"):
            ParseColor(p.value, shadow);
            break;
        case HashOf("bold"):
            // Any value other than one hashing like "true" turns the flag off.
            bold = p.value_hash == HashOf("true");
            break;
        case HashOf("premultiply"):
            premultiply = p.value_hash == HashOf("true");
            break;
        case HashOf("shadow_offset"): {
            int x = 0, y = 0;
            // Both numbers must parse; a single number leaves the old offset.
            if (std::sscanf(text, "%d,%d", &x, &y) == 2) {
                shadow_offset[0] = x;
                shadow_offset[1] = y;
            }
            break;
        }
        case HashOf("char_width"):
            char_width = static_cast<float>(std::atof(text));
            break;
        case HashOf("tab"):
            tab = static_cast<float>(std::atof(text));
            break;
        case HashOf("tab_start"):
            tab_start = static_cast<float>(std::atof(text));
            break;
        default:
            break;
        }
    }
}

bool Font::CreateFromData(const FileData& file) { return CreateFromMemory(file.data, file.size); }

// The allocation steps set no message, so a failure without one is reported as out of memory.
// Delete then releases whatever the failed build made.
bool Font::CreateFromMemory(const u8* data, u32 size_in_bytes) {
    load_error.Clear();
    if (Build(data, size_in_bytes))
        return true;
    if (load_error.IsEmpty())
        load_error = "out of memory";
    Delete();
    return false;
}

// The build sequence. Each step's failure leaves the font for Delete().
bool Font::Build(const u8* data, u32 size_in_bytes) {
    // 1. Start from nothing.
    Delete();

    // 2. One vertex buffer per creation, reused by every Text call.
    vertices.Allocate(kVertexCapacity);
    vertices.vertex_count = 0;
    vertices.write_offset = 0;
    // Allocate's failure shows only as a null items pointer, checked after the counters are reset.
    if (!vertices.items)
        return false;

    // 3. The shared FreeType library; from here on Delete() undoes the count.
    if (!AcquireLibrary())
        return false;

    // 4. to 6. The face, from our own copy, at its rendering size.
    if (!OpenFace(data, size_in_bytes))
        return false;

    // 7. The 96 atlas records.
    glyphs = new (std::nothrow) Glyph_TextGL[kAtlasGlyphCount];
    if (!glyphs)
        return false;

    // 8. to 10. The characters packed into an atlas.
    u8* pixels = PackAtlas();
    if (!pixels)
        return false;

    // 11. to 15. The atlas texture, which every atlas record draws from.
    const bool uploaded = UploadAtlas(pixels);
    std::free(pixels);
    return uploaded;
}

bool Font::AcquireLibrary() {
    // The library is created only when absent and deleted again if its start fails, so `library`
    // is either null or started.
    if (!library) {
        FontLibrary* started = new (std::nothrow) FontLibrary;
        if (!started || FT_Init_FreeType(&started->handle) != 0) {
            delete started;
            load_error = "the font library cannot be started";
            return false;
        }
        library = started;
    }
    ++library_reference_count;
    // Delete releases the face, atlas and library count only when created is set, so the flag is
    // raised only once the count is held.
    created = true;
    return true;
}

bool Font::OpenFace(const u8* data, u32 size_in_bytes) {
    // FreeType reads the face from our own copy while the face lives.
    if (!data || size_in_bytes == 0) {
        load_error = "the file is empty";
        return false;
    }
    font_data = static_cast<u8*>(std::malloc(size_in_bytes));
    if (!font_data)
        return false;
    std::memcpy(font_data, data, size_in_bytes);
    font_data_size = size_in_bytes;
    face = new (std::nothrow) FontFace;
    if (!face)
        return false;
    const FT_Error face_error =
        FT_New_Memory_Face(library->handle, font_data, static_cast<FT_Long>(size_in_bytes), 0, &face->handle);
    if (face_error != 0) {
        // The face record is dropped here because its handle is not valid, so that Delete does not
        // pass it to FT_Done_Face.
        delete face;
        face = nullptr;
        load_error = face_error == FT_Err_Unknown_File_Format ? "not a font file (no font format it knows)"
                                                               : "a damaged or unsupported font file";
        return false;
    }

    // Rendered at 1.5 x size, drawn at two thirds.
    render_scale = 0.6666667f;
    if (bold)
        face->handle->style_flags |= 1;
    // Example: size 20 renders at 30 pixels and draws at 30 * 0.6666667, which is about 20. A size
    // of 0 fails here before any glyph is made.
    const FT_UInt pixel_size = static_cast<FT_UInt>(static_cast<float>(size) * 1.5f);
    if (size == 0 || pixel_size == 0 || FT_Set_Pixel_Sizes(face->handle, pixel_size, pixel_size) != 0) {
        load_error.Printf("size %u is not supported (1 to %u)", size, kMaxAtlasWidth / 10);
        return false;
    }
    return true;
}

u8* Font::PackAtlas() {
    // The width follows the size; the height grows until everything fits.
    const u32 w = NextPowerOf2(size * 10);
    if (w == 0 || w > kMaxAtlasWidth) {
        load_error.Printf("size %u is not supported (1 to %u)", size, kMaxAtlasWidth / 10);
        return nullptr;
    }
    for (u32 h = w;; h *= 2) {
        // A zeroed buffer and the packing cursor at the top-left.
        u8* pixels = static_cast<u8*>(std::calloc(static_cast<size_t>(w) * h, 4));
        if (!pixels)
            return nullptr;
        // Reset on every pass, because each new height repacks from scratch.
        line_height = static_cast<float>(size);
        unsigned x = 0, y = 0;
        pack_row_height = 0;
        bool full = false;
        // Render and place characters 32..127.
        for (u32 i = 0; i < kAtlasGlyphCount && !full; ++i) {
            Glyph_TextGL& g = glyphs[i];
            g = Glyph_TextGL();
            g.code = kFirstAtlasChar + i;
            long advance_x = 0, top = 0, left = 0, rsb_delta = 0;
            GlyphBitmap* bitmap = GetGlyphBitmap(g.code, advance_x, top, left, rsb_delta);
            // A character that cannot be rendered keeps its zeroed record: no texture, no advance,
            // no cell.
            if (!bitmap)
                continue;
            // A full atlas only stops the loop; the bitmap is still released below.
            if (!StuffIntoBitmap(pixels, w, h, x, y, g, *bitmap, advance_x, top, left, rsb_delta,
                                 render_scale))
                full = true;
            ReleaseGlyphBitmap(bitmap);
        }
        if (!full) {
            atlas_width = w;
            atlas_height = h;
            return pixels;
        }
        std::free(pixels);
        if (h >= 0x8000u) {
            load_error = "its glyphs do not fit into a texture";
            return nullptr;
        }
    }
}

bool Font::UploadAtlas(u8* pixels) {
    const u32 w = atlas_width, h = atlas_height;
    RAL::GenTextures(1, &atlas_texture);
    if (atlas_texture == 0) {
        load_error = "no texture for its glyphs can be made";
        return false;
    }
    RAL::TexBind2D(atlas_texture);
    SetupTexParams(true);

    // Format and upload.
    int format = RAL::Format_Alpha;
    if (premultiply) {
        // The buffer was allocated with four bytes per pixel, so it always has room for w * h
        // words even when only the alpha bytes were written.
        PremultipyAlpha(reinterpret_cast<u32*>(pixels), w * h);
        format = RAL::Format_RGBA;
    } else if (HasColorAtlas()) {
        format = RAL::Format_RGBA;
    }
    RAL::ConvertPixels(static_cast<int>(w), static_cast<int>(h), format, RAL::Type_UnsignedByte,
                       pixels);
    RAL::TexImage2D(format, static_cast<int>(w), static_cast<int>(h), RAL::Type_UnsignedByte,
                    pixels);

    // Implementations that cannot generate mipmaps get a plain texture.
    if (RAL::GetError() != 0) {
        SetupTexParams(false);
        RAL::TexImage2D(format, static_cast<int>(w), static_cast<int>(h), RAL::Type_UnsignedByte,
                        pixels);
    }

    // Every atlas record draws from the one texture, so Text batches the atlas characters
    // together.
    for (u32 i = 0; i < kAtlasGlyphCount; ++i)
        glyphs[i].texture = atlas_texture;
    return true;
}

void Font::Delete() {
    // 1. The vertex buffer goes with every deletion.
    if (!vertices.external_buffer)
        std::free(vertices.items);
    vertices.items = nullptr;
    vertices.external_buffer = false;
    vertices.capacity = 0;
    vertices.vertex_count = 0;
    vertices.write_offset = 0;
    pending_texture = 0;

    // 2. Nothing else exists unless created.
    if (!created)
        return;
    created = false;

    // 3. On-demand glyphs and their textures.
    if (extra_glyphs) {
        // The on-demand glyph textures are deleted one by one before their bucket arrays go with
        // delete[].
        for (u32 b = 0; b < kBucketCount; ++b) {
            Array<Glyph_TextGL*, DeletePolicy_Delete>& bucket = extra_glyphs[b];
            for (u32 i = 0; i < bucket.count; ++i)
                if (bucket.buffer[i] && bucket.buffer[i]->texture)
                    RAL::DeleteTextures(1, &bucket.buffer[i]->texture);
        }
        delete[] extra_glyphs;
        extra_glyphs = nullptr;
    }

    // 4. Atlas, records, face.
    if (atlas_texture)
        RAL::DeleteTextures(1, &atlas_texture);
    atlas_width = atlas_height = 0;
    delete[] glyphs;
    glyphs = nullptr;
    if (face) {
        FT_Done_Face(face->handle);
        delete face;
        face = nullptr;
    }

    // 5. The shared library goes with the last font.
    if (--library_reference_count <= 0) {
        library_reference_count = 0;
        if (library) {
            FT_Done_FreeType(library->handle);
            delete library;
            library = nullptr;
        }
    }

    // 6. The file copy, no longer read by a face.
    std::free(font_data);
    font_data = nullptr;
    font_data_size = 0;
}

// Binds nothing itself: it sets parameters on whichever texture the caller bound last.
u32 Font::SetupTexParams(bool mipmaps) {
    RAL::TexWrap2D(RAL::Wrap_ClampToEdge, RAL::Wrap_ClampToEdge);
    RAL::TexFilter2D(mipmaps ? RAL::Filter_LinearMipmapNearest : RAL::Filter_Linear);
    RAL::TexGenMipmaps2D(mipmaps);
    return RAL::GetError();
}

GlyphBitmap* Font::GetGlyphBitmap(unsigned long code, long& advance_x, long& top, long& left,
                                  long& rsb_delta) {
    // The outputs are zeroed first, so a failed lookup reports zero metrics.
    advance_x = 0;
    top = 0;
    left = 0;
    rsb_delta = 0;
    if (!face)
        return nullptr;
    const FT_Face ft_face = face->handle;
    const FT_UInt index = FT_Get_Char_Index(ft_face, code);
    if (FT_Load_Glyph(ft_face, index, FT_LOAD_RENDER) != 0)
        return nullptr;
    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(ft_face->glyph, &glyph) != 0)
        return nullptr;
    // The last argument lets FreeType replace the outline glyph with its bitmap and free the
    // original.
    if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) != 0) {
        FT_Done_Glyph(glyph);
        return nullptr;
    }
    FT_BitmapGlyph rendered = reinterpret_cast<FT_BitmapGlyph>(glyph);
    const FT_Bitmap& b = rendered->bitmap;
    // Only gray and mono bitmaps are kept, the two formats Coverage reads. An empty bitmap (0
    // rows, such as a space) passes in any format.
    if (b.rows > 0 && b.pixel_mode != FT_PIXEL_MODE_GRAY && b.pixel_mode != FT_PIXEL_MODE_MONO) {
        FT_Done_Glyph(glyph);
        return nullptr;
    }
    GlyphBitmap* bitmap = new (std::nothrow) GlyphBitmap;
    if (!bitmap) {
        FT_Done_Glyph(glyph);
        return nullptr;
    }
    // The caller owns the result and must hand it to ReleaseGlyphBitmap. advance_x is in 1/64
    // pixel units, divided later.
    bitmap->handle = rendered;
    advance_x = ft_face->glyph->advance.x;
    top = rendered->top;
    left = ft_face->glyph->bitmap_left;
    rsb_delta = ft_face->glyph->rsb_delta;
    return bitmap;
}

void Font::ReleaseGlyphBitmap(GlyphBitmap* bitmap) {
    if (!bitmap)
        return;
    FT_Done_Glyph(reinterpret_cast<FT_Glyph>(bitmap->handle));
    delete bitmap;
}

bool Font::StuffIntoBitmap(u8* pixels, u32 width, u32 height, unsigned& x, unsigned& y,
                           Glyph_TextGL& glyph, const GlyphBitmap& bitmap, long advance_x, long top,
                           long left, long rsb_delta, float s) {
    const FT_Bitmap& b = bitmap.handle->bitmap;
    const bool has_shadow = shadow[3] != 0;
    // Only positive shadow offsets enlarge the cell, so a shadow cast up or left gets no extra
    // room.
    const u32 sx = has_shadow && shadow_offset[0] > 0 ? static_cast<u32>(shadow_offset[0]) : 0;
    const u32 sy = has_shadow && shadow_offset[1] > 0 ? static_cast<u32>(shadow_offset[1]) : 0;

    // 1. Cell size, with room for the shadow.
    const u32 cw = b.width + sx;
    const u32 ch = b.rows + sy;

    // 2. The record.
    glyph.left = static_cast<float>(left) * s;
    glyph.bitmap_left = static_cast<s32>(left);
    glyph.rsb_delta = static_cast<s32>(rsb_delta);
    glyph.advance = static_cast<float>(advance_x) / 64.0f * s;
    // top measures down from the line top: with size 20 and a glyph 14 pixels above the baseline,
    // the rendered offset is 5, times the scale s.
    glyph.top = s * (static_cast<float>(size) - static_cast<float>(top) - 1.0f);
    glyph.width = static_cast<float>(cw) * s;
    glyph.height = static_cast<float>(ch) * s;
    glyph.glyph_index = face ? FT_Get_Char_Index(face->handle, glyph.code) : 0;

    // 3. Packing, row by row with 4 pixels between cells.
    if (cw >= width)
        return false;
    // A new row starts below the tallest cell of the previous row, plus a 4-pixel gap.
    if (x + cw >= width) {
        x = 0;
        y += pack_row_height + 4;
    }
    if (x == 0)
        pack_row_height = 0;
    if (ch > pack_row_height)
        pack_row_height = ch;
    if (y + ch >= height)
        return false;

    // 4. Pixels.
    if (!HasColorAtlas()) {
        for (unsigned r = 0; r < b.rows; ++r)
            for (unsigned c = 0; c < b.width; ++c)
                pixels[(y + r) * static_cast<size_t>(width) + x + c] = Coverage(b, r, c);
    } else {
        // This changes the font's colours permanently, so later text and later extra glyphs also
        // use white.
        if (color[3] == 0) {
            // Premultiplied font without a colour: white, from now on.
            const u8 white[4] = {255, 255, 255, 255};
            std::memcpy(color, white, 4);
            std::memcpy(mid_color, white, 4);
            std::memcpy(end_color, white, 4);
        }
        if (has_shadow) {
            for (unsigned r = 0; r < b.rows; ++r)
                for (unsigned c = 0; c < b.width; ++c) {
                    const u32 a = Coverage(b, r, c);
                    if (!a)
                        continue;
                    u8* p = pixels + ((y + sy + r) * static_cast<size_t>(width) + x + sx + c) * 4;
                    p[0] = shadow[0];
                    p[1] = shadow[1];
                    p[2] = shadow[2];
                    // The shadow's alpha is scaled by coverage; full coverage and full shadow
                    // alpha give 254 because of the shift by 8.
                    p[3] = static_cast<u8>((a * shadow[3]) >> 8);
                }
        }
        const int n = static_cast<int>(b.rows);
        const int half = n / 2;
        // Without mid_color, rows run from color to end_color (r over n - 1). With it, rows below
        // half run from color towards mid_color and the rest from mid_color towards end_color. For
        // 10 rows, row 7 uses 2/5 of the way from mid_color to end_color.
        for (int r = 0; r < n; ++r) {
            int rc[3];
            for (int k = 0; k < 3; ++k) {
                if (mid_color[3] == 0)
                    rc[k] = Lerp(color[k], end_color[k], r, n - 1);
                else if (r < half)
                    rc[k] = Lerp(color[k], mid_color[k], r, half);
                else
                    rc[k] = Lerp(mid_color[k], end_color[k], r - half, half);
            }
            for (unsigned c = 0; c < b.width; ++c) {
                const int a = Coverage(b, static_cast<unsigned>(r), c);
                if (!a)
                    continue;
                u8* p = pixels + ((y + r) * static_cast<size_t>(width) + x + c) * 4;
                // An untouched pixel takes the glyph colour directly. A pixel already holding
                // shadow is blended over, keeping the larger alpha.
                if ((p[0] | p[1] | p[2] | p[3]) == 0) {
                    p[0] = static_cast<u8>(rc[0]);
                    p[1] = static_cast<u8>(rc[1]);
                    p[2] = static_cast<u8>(rc[2]);
                    p[3] = static_cast<u8>(a);
                } else {
                    for (int k = 0; k < 3; ++k)
                        p[k] = static_cast<u8>((p[k] * (255 - a) + rc[k] * a) >> 8);
                    if (a > p[3])
                        p[3] = static_cast<u8>(a);
                }
            }
        }
    }

    // 5. The cell in texture fractions; the cursor moves past it.
    glyph.u0 = static_cast<float>(x) / static_cast<float>(width);
    glyph.v0 = static_cast<float>(y) / static_cast<float>(height);
    glyph.u1 = static_cast<float>(x + cw) / static_cast<float>(width);
    glyph.v1 = static_cast<float>(y + ch) / static_cast<float>(height);
    x = x + cw + 4;
    return true;
}

const Glyph_TextGL* Font::FindExtraGlyph(u32 code, u8 last_byte) const {
    if (!extra_glyphs)
        return nullptr;
    // Entries are compared by full code, since different characters can share a last byte.
    const Array<Glyph_TextGL*, DeletePolicy_Delete>& bucket = extra_glyphs[last_byte];
    for (u32 i = 0; i < bucket.count; ++i)
        if (bucket.buffer[i]->code == code)
            return bucket.buffer[i];
    return nullptr;
}

Glyph_TextGL* Font::ExtraGlyph(u32 code, u8 last_byte, bool create) {
    const Glyph_TextGL* found = FindExtraGlyph(code, last_byte);
    if (found || !create)
        return const_cast<Glyph_TextGL*>(found);
    if (!extra_glyphs) {
        // The buckets are created on the first character that needs them.
        extra_glyphs = new (std::nothrow) Array<Glyph_TextGL*, DeletePolicy_Delete>[kBucketCount];
        if (!extra_glyphs)
            return nullptr;
    }
    Glyph_TextGL* glyph = new (std::nothrow) Glyph_TextGL();
    if (!glyph)
        return nullptr;
    glyph->code = code;
    // If the add fails, the new record is deleted so it never sits outside a bucket.
    if (!extra_glyphs[last_byte].Add(glyph)) {
        delete glyph;
        return nullptr;
    }
    // A character that cannot be rendered keeps its zero record, so it is
    // never tried again.
    CreateExtraGlyphTexture(*glyph);
    return glyph;
}

void Font::CreateExtraGlyphTexture(Glyph_TextGL& glyph) {
    long advance_x = 0, top = 0, left = 0, rsb_delta = 0;
    GlyphBitmap* bitmap = GetGlyphBitmap(glyph.code, advance_x, top, left, rsb_delta);
    if (!bitmap)
        return;
    const FT_Bitmap& b = bitmap->handle->bitmap;
    // Room for the bitmap, its shadow and the strict fit test of the packer.
    const u32 sx = shadow[3] != 0 && shadow_offset[0] > 0 ? static_cast<u32>(shadow_offset[0]) : 0;
    const u32 sy = shadow[3] != 0 && shadow_offset[1] > 0 ? static_cast<u32>(shadow_offset[1]) : 0;
    // Example: a 10 x 12 bitmap with a shadow offset of (2, 2) gives 14 x 16, which is above the
    // 13 x 15 the packer needs. Without NPOT mipmap support this becomes 16 x 16.
    u32 w = b.width + 4;
    u32 h = b.rows + 4;
    if (w < b.width + sx + 1)
        w = b.width + sx + 1;
    if (h < b.rows + sy + 1)
        h = b.rows + sy + 1;
    if (!RAL::SupportsNPOTMipmapGeneration()) {
        w = NextPowerOf2(w);
        h = NextPowerOf2(h);
    }
    u8* pixels = static_cast<u8*>(std::calloc(static_cast<size_t>(w) * h, 4));
    if (!pixels) {
        ReleaseGlyphBitmap(bitmap);
        return;
    }
    unsigned x = 0, y = 0;
    const bool placed = StuffIntoBitmap(pixels, w, h, x, y, glyph, *bitmap, advance_x, top, left,
                                        rsb_delta, render_scale);
    ReleaseGlyphBitmap(bitmap);
    // The record is reset but keeps its code, so FindExtraGlyph still finds it and the character
    // is not tried again.
    if (!placed) {
        const u32 code = glyph.code;
        glyph = Glyph_TextGL();
        glyph.code = code;
        std::free(pixels);
        return;
    }
    // Each on-demand character has its own texture, so a run of them ends the batch at every
    // change of texture.
    RAL::GenTextures(1, &glyph.texture);
    RAL::TexBind2D(glyph.texture);
    SetupTexParams(true);
    int format = RAL::Format_Alpha;
    if (premultiply) {
        PremultipyAlpha(reinterpret_cast<u32*>(pixels), w * h);
        format = RAL::Format_RGBA;
    } else if (color[3] != 0) {
        format = RAL::Format_RGBA;
    }
    RAL::ConvertPixels(static_cast<int>(w), static_cast<int>(h), format, RAL::Type_UnsignedByte,
                       pixels);
    RAL::TexImage2D(format, static_cast<int>(w), static_cast<int>(h), RAL::Type_UnsignedByte,
                    pixels);
    std::free(pixels);
}

float Font::KerningX(u32 previous, u32 next) const {
    FT_Vector k{0, 0};
    if (!face || FT_Get_Kerning(face->handle, previous, next, FT_KERNING_UNSCALED, &k) != 0)
        return 0.0f;
    // Scaled like the advances: 1/64 units times render_scale. A missing face or a FreeType error
    // gives no kerning.
    return static_cast<float>(k.x) / 64.0f * render_scale;
}

void Font::DrawPending() {
    // Draws every vertex with pending_texture. The counters are left as they are, for the caller
    // to reset.
    if (vertices.vertex_count == 0)
        return;
    RAL::TexBind2D(pending_texture);
    RAL::DrawArrays(RAL::Mode_Triangles, 0, static_cast<int>(vertices.vertex_count));
}

void Font::Flush() {
    if (vertices.vertex_count == 0)
        return;
    vertices.Bind();
    RAL::EnableRenderFlag(RAL::RenderFlag_Blend);
    DrawPending();
}

// The glyph's offsets are stored at draw size for scale 1, so `scale` multiplies every position
// here.
void Font::AppendGlyphQuad(const Glyph_TextGL& g, float pen_x, float pen_y) {
    const float x0 = pen_x + scale * g.left;
    float y0 = pen_y + scale * g.top;
    const float x1 = x0 + scale * g.width;
    float y1 = y0 + scale * g.height;
    if (flip_glyphs) {
        const float t = y0;
        y0 = y1;
        y1 = t;
    }
    const float rgba[4] = {static_cast<float>(draw_color[0]), static_cast<float>(draw_color[1]),
                           static_cast<float>(draw_color[2]), static_cast<float>(draw_color[3])};
    // Two triangles share the diagonal between top-right and bottom-left: six vertices of x, y, u,
    // v, each with the same colour.
    const float corners[6][4] = {{x0, y0, g.u0, g.v0}, {x0, y1, g.u0, g.v1},
                                 {x1, y0, g.u1, g.v0}, {x1, y0, g.u1, g.v0},
                                 {x0, y1, g.u0, g.v1}, {x1, y1, g.u1, g.v1}};
    for (const float* v : corners)
        vertices.Vertex_3vp2vt4vc(v, v + 2, rgba);
}

// Returns the height used: pen_y plus one line, relative to the start. With scale 1 and a line
// height of 20, one line gives 20 and text with one '\n' gives 40.
float Font::Text(const char* text, float max_width, bool measure_only, float* out_width,
                 float max_height) {
    // 1. Nothing to do without text or font.
    if (!text || !created)
        return 0.0f;
    if (out_width)
        *out_width = 0.0f;

    // 2. Limits and pen.
    const float wrap = max_width > 0.0f ? max_width : kNoLimit;
    const float limit = max_height > 0.0f ? max_height : kNoLimit;
    float pen_x = position.x;
    float pen_y = position.y;

    // 3. Client arrays on the font's vertices; blending on.
    if (!measure_only) {
        vertices.Bind();
        RAL::EnableRenderFlag(RAL::RenderFlag_Blend);
    }

    // 4. and 5. The characters.
    bool word_break = false;
    u32 previous = 0;
    const char* p = text;
    for (;;) {
        if (word_break) {
            word_break = false;
            // After each space the next word is measured up to the following space. If it would
            // reach the wrap width, the pen moves to a new line, and the text stops once the
            // height limit is reached. A word wider than the limit on its own is never broken.
            if (max_width > 0.0f &&
                (pen_x - position.x) + GetTextWidth(p, 0, true, false) >= wrap) {
                pen_y += scale * line_height;
                if (pen_y - position.y >= limit)
                    break;
                pen_x = position.x;
                previous = 0;
            }
        }
        const u8 c = static_cast<u8>(*p);
        if (c == 0)
            break;
        const Glyph_TextGL* glyph = nullptr;
        if (c >= 0x80) {
            u32 code = 0;
            u8 last = 0;
            // A 0 inside a UTF-8 sequence ends the text.
            if (!DecodeUTF8(p, code, last))
                break;
            glyph = ExtraGlyph(code, last, true);
            // Only a failed allocation gives no record; a character that could not be rendered
            // still has a zero record and advances by 0.
            if (!glyph)
                continue;
        } else if (c >= 0x20) {
            ++p;
            // The atlas index is the character minus the first atlas character, so bytes 0x20 to
            // 0x7F map to records 0 to 95.
            glyph = &glyphs[c - kFirstAtlasChar];
            if (c == ' ')
                word_break = true;
        } else {
            ++p;
            if (c == '\t') {
                if (tab > 0.0f) {
                    const float w = tab * scale;
                    // The pen moves to the next tab stop from the line start. With tab 32 and
                    // scale 1, an offset of 40 moves 24 further, to 64. Control characters other
                    // than tab and newline are skipped.
                    pen_x += w - std::fmod(pen_x - position.x, w);
                }
            } else if (c == '\n') {
                pen_x = position.x;
                pen_y += scale * line_height;
                previous = 0;
            }
            continue;
        }

        // Glyph step: spacing from the previous glyph.
        if (previous != 0) {
            // A fixed char_width replaces kerning entirely. Kerning pairs use FreeType glyph
            // indices, and a line break resets previous so no kerning crosses it.
            if (char_width > 0.0f)
                pen_x += char_width * scale;
            else
                pen_x += KerningX(previous, glyph->glyph_index);
        }
        previous = glyph->glyph_index;

        // Geometry, batched per texture.
        if (!measure_only && c != ' ' && glyph->texture != 0) {
            // The pending vertices are drawn first when the texture changes, or when six more
            // would pass kVertexCapacity.
            if (vertices.vertex_count > 0 &&
                (glyph->texture != pending_texture || vertices.vertex_count + 6 > kVertexCapacity)) {
                DrawPending();
                vertices.vertex_count = 0;
                vertices.write_offset = 0;
            }
            RAL::TexBind2D(glyph->texture);
            pending_texture = glyph->texture;
            AppendGlyphQuad(*glyph, pen_x, pen_y);
        }

        // Advance.
        pen_x += (char_width > 0.0f ? char_width : glyph->advance) * scale;
        if (out_width && pen_x - position.x > *out_width)
            *out_width = pen_x - position.x;
    }

    // 6. Outside a batch everything goes out now.
    if (!measure_only && batch_depth <= 0) {
        DrawPending();
        vertices.vertex_count = 0;
        vertices.write_offset = 0;
    }
    return pen_y + scale * line_height - position.y;
}

// max_chars counts characters, with a UTF-8 sequence counting as one. Only characters already
// created are measured, so a character not yet drawn adds nothing.
float Font::GetTextWidth(const char* text, unsigned max_chars, bool stop_at_space,
                         bool trim_last_advance) const {
    if (!text || !created)
        return 0.0f;
    if (max_chars == 0)
        max_chars = kDefaultMaxChars;
    float width = 0.0f;
    u32 previous = 0;
    const Glyph_TextGL* last = nullptr;
    const char* p = text;
    for (unsigned n = 0; n < max_chars; ++n) {
        const u8 c = static_cast<u8>(*p);
        if (c == 0)
            break;
        const Glyph_TextGL* glyph = nullptr;
        // The early returns skip the trim below.
        if (c == ' ' && stop_at_space)
            return width * scale;
        if (c == '\t') {
            if (tab > 0.0f) {
                const float w = tab * scale;
                width += w - std::fmod(width, w);
            }
            return width * scale;
        }
        if (c < 0x20)
            return width * scale;
        if (c < 0x80) {
            ++p;
            glyph = &glyphs[c - kFirstAtlasChar];
        } else {
            u32 code = 0;
            u8 last_byte = 0;
            if (!DecodeUTF8(p, code, last_byte))
                break;
            glyph = FindExtraGlyph(code, last_byte);
            if (!glyph) {
                // last is cleared so that the trim does not remove the advance of a glyph before
                // an unknown character.
                last = nullptr;
                continue;
            }
        }
        if (char_width > 0.0f)
            width += char_width;
        else
            width += (previous != 0 ? KerningX(previous, glyph->glyph_index) : 0.0f) + glyph->advance;
        previous = glyph->glyph_index;
        last = glyph;
    }
    // Removes the final advance so the width ends at the last glyph.
    if (trim_last_advance) {
        if (char_width > 0.0f)
            width -= char_width;
        else if (last)
            width -= last->advance;
    }
    return width * scale;
}

}  // namespace KX
