// KX::Font — FreeType fonts drawn from a glyph atlas through KX::RAL.
//
// Design
//   A font is the payload of a "fonts" resource: constructed, configured with
//   ApplyParameters, then built from the whole font file (CreateFromData, or
//   CreateFromMemory without the resource registry). Building renders the 96
//   characters 32..127 at 1.5 x `size` into one atlas texture; glyphs are
//   drawn at two thirds (`render_scale`) so scaled-down text stays smooth.
//   A drop shadow and a vertical two- or three-colour gradient are baked into
//   the atlas when `color` has alpha; without it the atlas holds coverage only
//   (GL_ALPHA) and text takes the vertex colour `draw_color`. Any other
//   character met in a UTF-8 text gets a texture of its own on first use and
//   keeps it until Delete().
//
//   Text is emitted as textured, vertex-coloured triangles into the font's own
//   vertex list (6144 vertices); the list holds vertices of `pending_texture`
//   only and is drawn when the texture changes, when it is full, at the end of
//   a Text call outside a batch, and at Flush().
//
// Ownership: the font owns the atlas texture, the on-demand glyph textures,
// the FreeType face and the copy of the font file the face reads from. The
// FreeType library handle is shared by all created fonts and counted.
//
// FreeType stays inside font.cpp: the library, the face and a rendered glyph
// are reached through the opaque handles FontLibrary, FontFace and
// GlyphBitmap, which only font.cpp defines.
//
// Drawing state (`position`, `draw_color`, `scale`, `char_width`,
// `flip_glyphs`) belongs to whoever draws next: callers set what they need
// before each Text and restore what they changed.
//
// Main thread only.
#pragma once

#include "engine/foundation/array.h"
#include "engine/foundation/tstring.h"
#include "engine/foundation/types.h"
#include "engine/foundation/vector.h"
#include "engine/render/gl_object.h"
#include "engine/render/vertex_list.h"

namespace KX {

class FileData;

// FreeType's shared library object (FT_Library). Opaque outside font.cpp.
struct FontLibrary;
// One FreeType face (FT_Face). Opaque outside font.cpp.
struct FontFace;
// One rendered glyph (FreeType's bitmap glyph) with its coverage bitmap.
// Opaque outside font.cpp; released with Font::ReleaseGlyphBitmap.
struct GlyphBitmap;

// One character of a font.
struct Glyph_TextGL {
    u32 texture = 0;     // OpenGL texture holding the glyph (atlas or own)
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // cell in that texture, fractions (left, top, right, bottom)
    float width = 0;     // quad size: cell pixels x render_scale
    float height = 0;
    float left = 0;      // quad offset from the pen: left bearing x render_scale
    float top = 0;       // render_scale x (size - bitmap top - 1); y grows downwards
    float advance = 0;   // FreeType advance / 64 x render_scale
    s32 bitmap_left = 0; // left bearing in pixels
    s32 rsb_delta = 0;   // FreeType right-side-bearing delta (kept, unused)
    u32 code = 0;        // Unicode code point
    u32 glyph_index = 0; // FreeType glyph index, for kerning
};

class Font : public GLObject {
public:
    static constexpr u32 kFirstAtlasChar = 32;
    static constexpr u32 kAtlasGlyphCount = 96;
    static constexpr u32 kVertexCapacity = 6144;  // 1024 glyphs
    static constexpr u32 kMaxAtlasWidth = 2048;

    // `resource_id` identifies the owning resource; it is not kept.
    explicit Font(u32 resource_id = 0);
    // Delete(), then the vertex list releases its buffer.
    ~Font() override;

    // Releases textures, glyphs, face and file copy; the vertex buffer is
    // replaced by an empty one. The font is then not created.
    void Delete() override;
    bool IsCreated() const override { return created; }
    // A font is built only by CreateFromData / CreateFromMemory: false.
    bool Create() override { return false; }
    void Bind() override {}
    // Reads "size", "color", "mid_color", "end_color", "shadow", "bold",
    // "premultiply", "shadow_offset", "char_width", "tab", "tab_start" by
    // name hash, in slot order; others are ignored. "color" also sets
    // `end_color`. Takes effect at the next build.
    void ApplyParameters(const ResourceParameter* parameters, unsigned count) override;

    // Builds the font from a font file held by `file` (any face FreeType
    // reads). False, with the font deleted, when FreeType cannot use the
    // file, the size is 0 or above 204 (atlas wider than 2048), memory or the
    // atlas texture cannot be had. Needs the OpenGL context (or a stand-in
    // table in KX::gl).
    bool CreateFromData(const FileData& file);
    // The same from `size` bytes at `data` (copied).
    bool CreateFromMemory(const u8* data, u32 size);
    // Why the last build failed, in a few words ("not a font file", "size 300
    // is not supported (1 to 204)"); empty after a success.
    const char* LoadError() const { return load_error.c_str(); }
    TString load_error;

    // Draws (or with `measure_only` only measures) the UTF-8 `text` from
    // `position`, wrapping at spaces when `max_width` > 0 and ending the text
    // when a wrap would move the pen `max_height` (> 0) or more below
    // `position`. Returns the height of the text block (lines x scale x
    // line_height); `out_width` (may be null) receives the widest line,
    // trailing spaces included. Null text or a font not created: 0.
    // Drawing turns on blending and the texture-coordinate and colour arrays;
    // the caller chooses the blend factors.
    float Text(const char* text, float max_width, bool measure_only, float* out_width,
               float max_height);
    // Width of one run of `text` up to the terminator, `max_chars` characters
    // (0 = 10,000), a control character or tab, or with `stop_at_space` the
    // first space. `trim_last_advance` removes the advance of the last glyph.
    // Characters beyond 127 count only when drawn or measured by Text before.
    float GetTextWidth(const char* text, unsigned max_chars, bool stop_at_space,
                       bool trim_last_advance) const;
    // Draws what the vertex list holds without emptying it (end of a batch;
    // the batch owner then sets vertices.vertex_count and write_offset to 0).
    void Flush();

    // Renders character `code` at the face's pixel size. Returns the bitmap
    // glyph (the caller releases it with ReleaseGlyphBitmap) and FreeType's
    // advance (26.6), bitmap top, bitmap left and rsb delta; null (advance and
    // top 0) on failure.
    GlyphBitmap* GetGlyphBitmap(unsigned long code, long& advance_x, long& top, long& left,
                                long& rsb_delta);
    // Releases a glyph of GetGlyphBitmap; null is ignored.
    static void ReleaseGlyphBitmap(GlyphBitmap* bitmap);
    // Places `bitmap` into the `width` x `height` buffer `pixels` at the
    // packing cursor (x, y), advancing it, and fills `glyph` (scaled by
    // `glyph_scale`). The buffer is RGBA, or one byte per pixel for a
    // coverage-only font. False when the buffer is full (nothing written).
    bool StuffIntoBitmap(u8* pixels, u32 width, u32 height, unsigned& x, unsigned& y,
                         Glyph_TextGL& glyph, const GlyphBitmap& bitmap, long advance_x, long top,
                         long left, long rsb_delta, float glyph_scale);
    // Wrap, filter and mipmap parameters of the bound texture; returns the
    // OpenGL error code (0 = none).
    u32 SetupTexParams(bool mipmaps);

    // True when the atlas is RGBA (colour, shadow or premultiplied).
    bool HasColorAtlas() const { return premultiply || color[3] != 0; }

    // ---- Glyphs and textures.
    Glyph_TextGL* glyphs = nullptr;   // 96 records for 32..127 once created
    u32 atlas_texture = 0;
    u32 atlas_width = 0;              // atlas size in pixels once created
    u32 atlas_height = 0;
    FontFace* face = nullptr;         // null until the face is open
    bool created = false;
    // 256 buckets (by the last byte of the UTF-8 sequence) of on-demand glyphs;
    // null until the first such character.
    Array<Glyph_TextGL*, DeletePolicy_Delete>* extra_glyphs = nullptr;
    VertexList_2f2f4ub vertices;
    u32 pending_texture = 0;          // texture of the vertices in `vertices`
    float render_scale = 0.6666667f;

    // ---- Drawing state.
    Vector3D<float> position;         // pen start; x and y are used
    u8 draw_color[4] = {255, 255, 255, 255};
    float scale = 1.0f;
    float char_width = -1.0f;         // fixed advance; <= 0 proportional
    bool flip_glyphs = false;
    s32 batch_depth = 0;              // open text batches

    // ---- Parameters.
    u32 size = 18;                    // nominal size in pixels
    float line_height = 0.0f;         // = size once created
    bool bold = false;
    bool premultiply = false;
    float tab_start = 0.0f;
    float tab = 0.0f;                 // tab stop width before scaling; <= 0 off
    u8 color[4] = {0, 0, 0, 0};
    u8 mid_color[4] = {0, 0, 0, 0};
    u8 end_color[4] = {0, 0, 0, 0};
    u8 shadow[4] = {0, 0, 0, 0};
    s32 shadow_offset[2] = {2, 2};

    u8* font_data = nullptr;          // copy of the file FreeType reads while the face lives
    u32 font_data_size = 0;

    static FontLibrary* library;            // shared by all created fonts; null when none
    static s32 library_reference_count;     // number of created fonts

private:
    bool Build(const u8* data, u32 size_in_bytes);
    // The build's steps; each sets load_error where the reason is known and
    // returns false (null) on failure, leaving the rest to Delete().
    // Starts or shares the FreeType library and counts this font in.
    bool AcquireLibrary();
    // Copies the file, opens its face and sets the rendering size.
    bool OpenFace(const u8* data, u32 size_in_bytes);
    // Renders characters 32..127 into a new RGBA buffer of atlas_width x
    // atlas_height pixels (set here); the caller frees it with std::free.
    u8* PackAtlas();
    // Makes the atlas texture from `pixels` (premultiplied in place when asked).
    bool UploadAtlas(u8* pixels);
    // The on-demand glyph of `code` (its bucket chosen by `last_byte`),
    // created when `create` and missing; null when missing and not created.
    Glyph_TextGL* ExtraGlyph(u32 code, u8 last_byte, bool create);
    const Glyph_TextGL* FindExtraGlyph(u32 code, u8 last_byte) const;
    void CreateExtraGlyphTexture(Glyph_TextGL& glyph);
    // Draws the list with `pending_texture` (when not empty).
    void DrawPending();
    void AppendGlyphQuad(const Glyph_TextGL& glyph, float pen_x, float pen_y);
    float KerningX(u32 previous, u32 next) const;

    u32 pack_row_height = 0;          // packing cursor's row height during a build
};

}  // namespace KX
