// ZubrikTools::CaptionFont — one line of anti-aliased text drawn from a
// TrueType or OpenType font file (through FreeType) onto a drawing canvas,
// for the captions of contact sheets.
//
// A font is opened at one pixel size (the em height in pixels). Texts are
// UTF-8; a malformed byte is skipped, a character the font lacks is drawn as
// the font's missing-glyph box. Pair kerning is applied where the font has it.
// Not copyable; owns its FreeType library and face.
#pragma once

#include <memory>
#include <string>

#include "tools/gen_textures/image.h"

namespace ZubrikTools {

class CaptionFont {
public:
    CaptionFont();
    ~CaptionFont();
    CaptionFont(const CaptionFont&) = delete;
    CaptionFont& operator=(const CaptionFont&) = delete;

    // Opens the font file at `path` at `pixel_size` (> 0) pixels. False, with
    // the reason in `error`, when the file cannot be read as a font; the font
    // then stays closed (Width is 0 and Draw draws nothing).
    bool Open(const std::string& path, int pixel_size, std::string& error);
    bool IsOpen() const;

    // The advance width of `text` in pixels.
    int Width(const std::string& text) const;
    // The height of a line above its baseline (the font's ascender), pixels.
    int Ascent() const;
    // Draws `text` with its pen starting at x and its baseline at y, blending
    // colour `c` by the glyphs' coverage; pixels off the canvas are skipped.
    void Draw(Image& canvas, const std::string& text, int x, int baseline_y, const Colour& c) const;

private:
    struct Face;
    std::unique_ptr<Face> face;
};

}  // namespace ZubrikTools
