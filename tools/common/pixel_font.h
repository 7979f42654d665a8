// A 5 x 7 pixel font for the content tools: the title lettering's voxels,
// the letters on the extras, and the captions of the contact sheet.
//
// Glyph(c) gives seven rows of five characters, top row first, "X" = pixel
// set. Lower-case letters use the capitals; characters without a glyph are
// drawn as a blank. Header-only: the glyphs are constant data.
#pragma once

#include <cctype>

namespace ZubrikTools {

// Every row string holds exactly kGlyphWidth characters and every glyph kGlyphHeight rows;
// GlyphPixel indexes the rows on that promise.
constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;

// One table entry: the character it draws and its rows, 'X' for a set pixel and '.' for a clear
// one.
struct PixelGlyph {
    char code;
    const char* rows[kGlyphHeight];
};

// Hands out the glyph table, with its length through count. The function-local static table is
// built once and lives for the whole program, so the pointers and references handed out stay
// valid. Its first entry must stay the blank, since Glyph falls back to entry 0.
inline const PixelGlyph* PixelGlyphs(int& count) {
    static const PixelGlyph glyphs[] = {
        {' ', {".....", ".....", ".....", ".....", ".....", ".....", "....."}},
        {'A', {".XXX.", "X...X", "X...X", "XXXXX", "X...X", "X...X", "X...X"}},
        {'B', {"XXXX.", "X...X", "X...X", "XXXX.", "X...X", "X...X", "XXXX."}},
        {'C', {".XXX.", "X...X", "X....", "X....", "X....", "X...X", ".XXX."}},
        {'D', {"XXXX.", "X...X", "X...X", "X...X", "X...X", "X...X", "XXXX."}},
        {'E', {"XXXXX", "X....", "X....", "XXXX.", "X....", "X....", "XXXXX"}},
        {'F', {"XXXXX", "X....", "X....", "XXXX.", "X....", "X....", "X...."}},
        {'G', {".XXX.", "X...X", "X....", "X.XXX", "X...X", "X...X", ".XXXX"}},
        {'H', {"X...X", "X...X", "X...X", "XXXXX", "X...X", "X...X", "X...X"}},
        {'I', {".XXX.", "..X..", "..X..", "..X..", "..X..", "..X..", ".XXX."}},
        {'J', {"..XXX", "...X.", "...X.", "...X.", "...X.", "X..X.", ".XX.."}},
        {'K', {"X...X", "X..X.", "X.X..", "XX...", "X.X..", "X..X.", "X...X"}},
        {'L', {"X....", "X....", "X....", "X....", "X....", "X....", "XXXXX"}},
        {'M', {"X...X", "XX.XX", "X.X.X", "X.X.X", "X...X", "X...X", "X...X"}},
        {'N', {"X...X", "X...X", "XX..X", "X.X.X", "X..XX", "X...X", "X...X"}},
        {'O', {".XXX.", "X...X", "X...X", "X...X", "X...X", "X...X", ".XXX."}},
        {'P', {"XXXX.", "X...X", "X...X", "XXXX.", "X....", "X....", "X...."}},
        {'Q', {".XXX.", "X...X", "X...X", "X...X", "X.X.X", "X..X.", ".XX.X"}},
        {'R', {"XXXX.", "X...X", "X...X", "XXXX.", "X.X..", "X..X.", "X...X"}},
        {'S', {".XXXX", "X....", "X....", ".XXX.", "....X", "....X", "XXXX."}},
        {'T', {"XXXXX", "..X..", "..X..", "..X..", "..X..", "..X..", "..X.."}},
        {'U', {"X...X", "X...X", "X...X", "X...X", "X...X", "X...X", ".XXX."}},
        {'V', {"X...X", "X...X", "X...X", "X...X", "X...X", ".X.X.", "..X.."}},
        {'W', {"X...X", "X...X", "X...X", "X.X.X", "X.X.X", "X.X.X", ".X.X."}},
        {'X', {"X...X", "X...X", ".X.X.", "..X..", ".X.X.", "X...X", "X...X"}},
        {'Y', {"X...X", "X...X", ".X.X.", "..X..", "..X..", "..X..", "..X.."}},
        {'Z', {"XXXXX", "....X", "...X.", "..X..", ".X...", "X....", "XXXXX"}},
        {'0', {".XXX.", "X...X", "X..XX", "X.X.X", "XX..X", "X...X", ".XXX."}},
        {'1', {"..X..", ".XX..", "..X..", "..X..", "..X..", "..X..", ".XXX."}},
        {'2', {".XXX.", "X...X", "....X", "...X.", "..X..", ".X...", "XXXXX"}},
        {'3', {"XXXX.", "....X", "....X", ".XXX.", "....X", "....X", "XXXX."}},
        {'4', {"...X.", "..XX.", ".X.X.", "X..X.", "XXXXX", "...X.", "...X."}},
        {'5', {"XXXXX", "X....", "XXXX.", "....X", "....X", "X...X", ".XXX."}},
        {'6', {"..XX.", ".X...", "X....", "XXXX.", "X...X", "X...X", ".XXX."}},
        {'7', {"XXXXX", "....X", "...X.", "..X..", ".X...", ".X...", ".X..."}},
        {'8', {".XXX.", "X...X", "X...X", ".XXX.", "X...X", "X...X", ".XXX."}},
        {'9', {".XXX.", "X...X", "X...X", ".XXXX", "....X", "...X.", ".XX.."}},
        {'-', {".....", ".....", ".....", "XXXXX", ".....", ".....", "....."}},
        {'_', {".....", ".....", ".....", ".....", ".....", ".....", "XXXXX"}},
        {'!', {"..X..", "..X..", "..X..", "..X..", "..X..", ".....", "..X.."}},
        {'?', {".XXX.", "X...X", "....X", "...X.", "..X..", ".....", "..X.."}},
        {'.', {".....", ".....", ".....", ".....", ".....", ".XX..", ".XX.."}},
        {',', {".....", ".....", ".....", ".....", ".XX..", "..X..", ".X..."}},
        {':', {".....", ".XX..", ".XX..", ".....", ".XX..", ".XX..", "....."}},
        {'/', {"....X", "....X", "...X.", "..X..", ".X...", "X....", "X...."}},
        {'*', {".....", "X.X.X", ".XXX.", "XXXXX", ".XXX.", "X.X.X", "....."}},
        {'\'', {"..X..", "..X..", ".X...", ".....", ".....", ".....", "....."}},
        {'(', {"...X.", "..X..", ".X...", ".X...", ".X...", "..X..", "...X."}},
        {')', {".X...", "..X..", "...X.", "...X.", "...X.", "..X..", ".X..."}},
    };
    // The length comes from the array itself, so adding a glyph needs no other change.
    count = static_cast<int>(sizeof(glyphs) / sizeof(glyphs[0]));
    return glyphs;
}

// The glyph of `c` (the blank when there is none).
inline const PixelGlyph& Glyph(char c) {
    int count = 0;
    const PixelGlyph* glyphs = PixelGlyphs(count);
    // The cast to unsigned char keeps std::toupper defined for negative char values; lower-case
    // letters then find their capitals, as the table holds no lower-case codes.
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Linear search in table order; the first entry with a matching code wins, so a later
    // duplicate would never be reached.
    for (int i = 0; i < count; ++i)
        if (glyphs[i].code == upper)
            return glyphs[i];
    // Any character without an entry, such as a tab or an accented letter, draws as the blank.
    return glyphs[0];
}

// True when pixel (x, y) of the glyph of `c` is set; (0, 0) is top left.
inline bool GlyphPixel(char c, int x, int y) {
    // Coordinates outside the 5 x 7 cell read as clear, so callers may sample around a glyph
    // without checks of their own; GlyphPixel('A', 5, 0) is false.
    if (x < 0 || y < 0 || x >= kGlyphWidth || y >= kGlyphHeight)
        return false;
    // Example: GlyphPixel('a', 0, 3) finds 'A', whose row 3 is "XXXXX", and returns true.
    return Glyph(c).rows[y][x] == 'X';
}

}  // namespace ZubrikTools
