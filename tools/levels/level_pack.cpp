/*
 * Draws a pack's levels onto one preview sheet of 32-bit pixels. PreviewSheet sizes a grid of
 * cells from the level count and the column count and fills it with the sheet colour. For each
 * level it then calls DrawLevel for the bricks and DrawCaption for the name beneath. Both paint
 * through FillRect, which writes straight into the shared pixel vector by row and column.
 */
#include "tools/levels/level_pack.h"

#include <algorithm>

#include "tools/common/pixel_font.h"

namespace ZubrikTools {

namespace {

constexpr u32 kHardRgb = 0x00FF00u;  // pure green, the game's mark of a hard brick

// Preview geometry, in sheet pixels.
constexpr int kPreviewPixel = 8;              // one level-image pixel is 8 x 8
constexpr int kPreviewMargin = 12;            // around and between levels
constexpr int kPreviewGlyphScale = 2;         // the captions' pixel-font scale
constexpr int kPreviewCaption = kGlyphHeight * kPreviewGlyphScale + 6;
constexpr u32 kSheetColour = 0xFF201410u;     // dark blue, as the floor
constexpr u32 kFieldColour = 0xFF3A2A1Eu;     // the field, a little lighter
constexpr u32 kHardPreviewColour = 0xFF709070u;  // hard bricks in the game's grey-green
constexpr u32 kCaptionColour = 0xFFE0E0E0u;

// The top byte of a pixel is its alpha and the low 24 bits its colour; a brick exists only where
// alpha is not zero.
u32 Alpha(u32 pixel) { return pixel >> 24; }
u32 Rgb(u32 pixel) { return pixel & 0xFFFFFFu; }

// Writes without clipping, so the caller must keep the rectangle inside the sheet.
void FillRect(std::vector<u32>& sheet, u32 width, int x, int y, int w, int h, u32 colour) {
    for (int row = y; row < y + h; ++row)
        for (int column = x; column < x + w; ++column)
            sheet[static_cast<size_t>(row) * width + column] = colour;
}

void DrawCaption(std::vector<u32>& sheet, u32 width, int x, int y, const std::string& text, int max_chars) {
    // Each glyph cell is one glyph column wider than the glyph, so letters stand two sheet pixels
    // apart; characters past max_chars are dropped so the caption does not run beyond its cell.
    const int advance = (kGlyphWidth + 1) * kPreviewGlyphScale;
    for (int i = 0; i < static_cast<int>(text.size()) && i < max_chars; ++i)
        for (int gy = 0; gy < kGlyphHeight; ++gy)
            for (int gx = 0; gx < kGlyphWidth; ++gx)
                if (GlyphPixel(text[i], gx, gy))
                    FillRect(sheet, width, x + i * advance + gx * kPreviewGlyphScale, y + gy * kPreviewGlyphScale,
                             kPreviewGlyphScale, kPreviewGlyphScale, kCaptionColour);
}

void DrawLevel(std::vector<u32>& sheet, u32 width, int x0, int y0, const PackLevel& level) {
    FillRect(sheet, width, x0, y0, kImageWidth * kPreviewPixel, kImageHeight * kPreviewPixel, kFieldColour);
    for (int row = 0; row < kLevelRows; ++row)
        for (int column = 0; column < kLevelColumns; ++column) {
            // A brick takes two neighbouring image pixels in its row. The left one decides whether
            // the brick exists and whether it is hard, and each half keeps its own pixel's colour
            // with alpha forced opaque.
            const u32 left = level.pixels[row * kImageWidth + 2 * column];
            const u32 right = level.pixels[row * kImageWidth + 2 * column + 1];
            if (Alpha(left) == 0)
                continue;
            const bool hard = Rgb(left) == kHardRgb;
            const int x = x0 + 2 * column * kPreviewPixel, y = y0 + row * kPreviewPixel;
            // A one-pixel gap keeps neighbouring bricks apart.
            FillRect(sheet, width, x + 1, y + 1, kPreviewPixel - 1, kPreviewPixel - 2,
                     hard ? kHardPreviewColour : (left | 0xFF000000u));
            // The right half starts at x + 8, where the left half (x + 1 .. x + 7) ends, so the
            // two halves read as one 13-pixel block; both halves are 6 pixels tall.
            FillRect(sheet, width, x + kPreviewPixel, y + 1, kPreviewPixel - 2, kPreviewPixel - 2,
                     hard ? kHardPreviewColour : (right | 0xFF000000u));
        }
}

}  // namespace

std::vector<u32> PreviewSheet(const std::vector<PackLevel>& levels, int columns, u32& width, u32& height) {
    // Columns are clamped to 1 .. the level count, or to 1 for an empty pack. Rows round up, so 10
    // levels at 4 a row give 3 rows, and an empty pack still gets a sheet one blank row high.
    columns = std::max(1, std::min(columns, static_cast<int>(std::max<size_t>(levels.size(), 1))));
    const int rows = static_cast<int>((levels.size() + columns - 1) / columns);
    const int cell_w = kImageWidth * kPreviewPixel, cell_h = kImageHeight * kPreviewPixel + kPreviewCaption;
    width = static_cast<u32>(kPreviewMargin + columns * (cell_w + kPreviewMargin));
    height = static_cast<u32>(kPreviewMargin + std::max(rows, 1) * (cell_h + kPreviewMargin));
    std::vector<u32> sheet(static_cast<size_t>(width) * height, kSheetColour);
    const int max_chars = cell_w / ((kGlyphWidth + 1) * kPreviewGlyphScale);
    for (size_t i = 0; i < levels.size(); ++i) {
        const int x = kPreviewMargin + static_cast<int>(i % columns) * (cell_w + kPreviewMargin);
        const int y = kPreviewMargin + static_cast<int>(i / columns) * (cell_h + kPreviewMargin);
        DrawLevel(sheet, width, x, y, levels[i]);
        DrawCaption(sheet, width, x, y + kImageHeight * kPreviewPixel + 4, levels[i].name, max_chars);
    }
    return sheet;
}

}  // namespace ZubrikTools
