// Zubrik::LevelFiles — the level's two file forms and the playability
// rules every level must pass, shared by the game (players' level packs) and
// the content tools (the campaign's catalogue, zubrik-levels).
//
// A level source is a text file:
//   # comment lines and blank lines are ignored
//   name: Space invader
//   colour a = 7CB342            a brick of one colour (both halves)
//   colour b = 7CB342 558B2F     left half, right half
//   grid:
//   ...13 characters...          exactly 14 rows follow
// In the grid "." is an empty cell and "#" a hard brick; every other
// character must be a colour of the shared palette or of the level's own
// "colour" lines (the level's own ones win).
//
// The level image encodes brick column c of row r as the pixels (2c, r) and
// (2c + 1, r): left and right half. Empty cells are transparent light grey
// (0x00D7D7D7, the value the game's checksum sees), hard bricks opaque pure
// green. Pixels are RGBA words (red in the low byte).
//
// Pure text and pixel work: no file is read here.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/foundation/types.h"

namespace Zubrik {
namespace LevelFiles {

using KX::u32;

constexpr int kLevelColumns = 13;
constexpr int kLevelRows = 14;
constexpr int kImageWidth = 26;
constexpr int kImageHeight = 14;
constexpr int kImagePixels = kImageWidth * kImageHeight;  // 364
constexpr u32 kEmptyPixel = 0x00D7D7D7u;                  // alpha 0
constexpr u32 kHardPixel = 0xFF00FF00u;                    // opaque pure green

// Left and right half of a brick colour, as RGBA words with alpha 255.
struct BrickColour {
    u32 left = 0;
    u32 right = 0;
};

using Palette = std::map<char, BrickColour>;

struct LevelSource {
    std::string file;  // where it was read from, for messages
    std::string name;  // the picture's name ("Space invader")
    std::vector<std::string> grid;  // kLevelRows rows of kLevelColumns characters
    Palette colours;                // the level's own colours
};

struct BrickCounts {
    int normal = 0;
    int hard = 0;
};

// Reads a palette file: lines "colour X = RRGGBB [RRGGBB]", comments with
// "#". False with `error` set on a malformed line.
bool ParsePalette(const std::string& text, Palette& palette, std::string& error);

// Reads one level source (format above). False with `error` set when the
// text is malformed: no grid, a row of the wrong length, the wrong number of
// rows, or a character without a colour in `shared` or the level's colours.
bool ParseLevelSource(const std::string& text, const Palette& shared, LevelSource& level,
                      std::string& error);

// The 364 pixels of the level image, row by row.
std::vector<u32> LevelPixels(const LevelSource& level, const Palette& shared);

// Bricks in an image's pixels, counted as the game counts them: a cell whose
// left pixel is transparent is empty, a left pixel of pure green is a hard
// brick, anything else a normal brick.
BrickCounts CountBricks(const std::vector<u32>& pixels);

// Normal bricks of a level image that a ball coming from below cannot reach
// without passing a hard brick (only the laser, whose energy can run out,
// would open them). A playable level has none.
int WalledInBricks(const std::vector<u32>& pixels);

// Reads the whole file at `path`, byte for byte, into `out`. False when it
// cannot be opened.
bool ReadWholeFile(const std::string& path, std::string& out);

}  // namespace LevelFiles
}  // namespace Zubrik
