/*
 * Measures and draws UTF-8 captions with FreeType. Open installs a new Face, holding library and
 * face, only when every step succeeds, so the font is either fully usable or closed. Width and
 * Draw share one path: code points, glyph indices, and a 26.6 fixed-point pen moved by pair
 * kerning plus each advance. Draw also renders every glyph and blends its coverage onto the
 * canvas.
 */
#include "tools/screens_sheet/caption_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <vector>

namespace ZubrikTools {

struct CaptionFont::Face {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // The face is released before the library that created it.
    ~Face() {
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

namespace {

// The code points of UTF-8 `text`; bytes that start no valid sequence are
// skipped.
std::vector<unsigned> CodePoints(const std::string& text) {
    std::vector<unsigned> out;
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        // The lead byte gives the count of continuation bytes: 0xxxxxxx none, 110xxxxx one,
        // 1110xxxx two, 11110xxx three; anything else is marked 4 and rejected.
        const size_t extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : 4;
        // Example: "é" is C3 A9; C3 gives extra 1 and keeps C3 & 0x1F = 0x03, then (0x03 << 6) |
        // 0x29 = 0xE9.
        unsigned code = extra == 0 ? lead : lead & (0x3Fu >> extra);
        // A sequence cut off by the end of the text is invalid; only its lead byte is skipped, and
        // the bytes after it are examined again.
        bool valid = extra < 4 && i + extra < text.size();
        for (size_t k = 1; valid && k <= extra; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        if (valid)
            out.push_back(code);
        i += valid ? 1 + extra : 1;
    }
    return out;
}

// The kerning between glyphs `previous` and `index` of `f`, in 26.6 units;
// 0 when either is missing or the face has none.
long Kerning(FT_Face f, FT_UInt previous, FT_UInt index) {
    FT_Vector kern;
    if (!previous || !index || !FT_HAS_KERNING(f) ||
        FT_Get_Kerning(f, previous, index, FT_KERNING_DEFAULT, &kern) != 0)
        return 0;
    return kern.x;
}

}  // namespace

CaptionFont::CaptionFont() = default;
CaptionFont::~CaptionFont() = default;

bool CaptionFont::Open(const std::string& path, int pixel_size, std::string& error) {
    // Closing first means any failure below leaves the font closed; the partly built Face is freed
    // by its destructor on each early return.
    face.reset();
    if (pixel_size <= 0) {
        error = "the pixel size must be above 0";
        return false;
    }
    auto opened = std::make_unique<Face>();
    if (FT_Init_FreeType(&opened->library) != 0) {
        error = "FreeType cannot start";
        return false;
    }
    if (FT_New_Face(opened->library, path.c_str(), 0, &opened->face) != 0) {
        error = "cannot read " + path + " as a font";
        return false;
    }
    if (FT_Set_Pixel_Sizes(opened->face, 0, static_cast<FT_UInt>(pixel_size)) != 0) {
        error = "the font has no size of " + std::to_string(pixel_size) + " pixels";
        return false;
    }
    face = std::move(opened);
    return true;
}

bool CaptionFont::IsOpen() const {
    return face != nullptr;
}

int CaptionFont::Ascent() const {
    return face ? static_cast<int>(face->face->size->metrics.ascender >> 6) : 0;
}

int CaptionFont::Width(const std::string& text) const {
    if (!face)
        return 0;
    FT_Face f = face->face;
    long pen = 0;
    FT_UInt previous = 0;
    for (unsigned code : CodePoints(text)) {
        const FT_UInt index = FT_Get_Char_Index(f, code);
        pen += Kerning(f, previous, index);
        if (FT_Load_Glyph(f, index, FT_LOAD_DEFAULT) == 0)
            pen += f->glyph->advance.x;
        previous = index;
    }
    return static_cast<int>(pen >> 6);
}

void CaptionFont::Draw(Image& canvas, const std::string& text, int x, int baseline_y, const Colour& c) const {
    if (!face)
        return;
    FT_Face f = face->face;
    long pen = static_cast<long>(x) << 6;
    FT_UInt previous = 0;
    for (unsigned code : CodePoints(text)) {
        const FT_UInt index = FT_Get_Char_Index(f, code);
        pen += Kerning(f, previous, index);
        // previous is updated even when the glyph fails to render, as in Width, so the next glyph
        // is kerned the same way in both.
        previous = index;
        if (FT_Load_Glyph(f, index, FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot g = f->glyph;
        const FT_Bitmap& b = g->bitmap;
        // top subtracts bitmap_top from the baseline because canvas rows grow downward.
        const int left = static_cast<int>(pen >> 6) + g->bitmap_left, top = baseline_y - g->bitmap_top;
        for (unsigned r = 0; r < b.rows; ++r)
            for (unsigned col = 0; col < b.width; ++col) {
                const unsigned char* row = b.buffer + static_cast<long>(r) * b.pitch;
                // Monochrome bitmaps pack eight pixels a byte, most significant bit first, giving
                // coverage 0 or 1; other bitmaps are read as one byte per pixel, scaled to 0 .. 1.
                const float cover = b.pixel_mode == FT_PIXEL_MODE_MONO ? ((row[col / 8] >> (7 - col % 8)) & 1)
                                                                       : row[col] / 255.0f;
                canvas.Blend(left + static_cast<int>(col), top + static_cast<int>(r), c, cover);
            }
        pen += g->advance.x;
    }
}

}  // namespace ZubrikTools
