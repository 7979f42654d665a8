// Level packs as zubrik-levels sees them: a folder of levels, each either a
// 26 x 14 PNG level image (the format the game's catalogue uses) or a text
// grid in the campaign's source format (tools/gen_levels/level_catalogue.h),
// with an optional "pack.xml" (<pack title="..." author="..."/>).
//
// Everything here is pure file and pixel work: reading a level in either
// form, turning pixels back into a text grid, checking a level or a whole
// pack with one message per problem, and drawing a preview sheet. The
// playability rules (at least one normal brick, no normal brick walled in by
// hard bricks) are the campaign's own, from level_catalogue.h.
#pragma once

#include <string>
#include <vector>

#include "tools/gen_levels/level_catalogue.h"

namespace ZubrikTools {

// One level of a pack, in image form.
struct PackLevel {
    std::string file;           // file name within the pack ("01_arch.png")
    std::string name;           // the text grid's "name:", or the file's stem
    std::vector<u32> pixels;    // kImagePixels pixels, row by row (RGBA words)
};

// Problems are texts of the form "FILE: what is wrong", one per problem.
using Problems = std::vector<std::string>;

// The palette every text level may use without defining its colours: the
// campaign's shared palette, built into the tool.
const Palette& BuiltInPalette();

// True for the file names a pack's levels use: "*.png" and "*.txt" (any
// case), apart from the preview sheet the tool writes ("preview.png").
bool IsLevelFileName(const std::string& file_name);

// Reads one level file (PNG or text, by its extension) into `level`. False
// with one problem per fault in `problems` when it cannot be read, does not
// decode, is not 26 x 14 pixels, or its text is malformed.
bool ReadLevelFile(const std::string& path, const Palette& palette, PackLevel& level, Problems& problems);

// The problems of a level's pixels, each prefixed by `label`: pixels neither
// fully transparent nor opaque, bricks with an empty left half and a
// non-empty right half, hard bricks whose right half is not pure green, no
// normal brick, normal bricks walled in by hard bricks.
Problems CheckLevelPixels(const std::string& label, const std::vector<u32>& pixels);

// The levels of a pack folder in file-name order and every problem of the
// pack: unreadable levels (left out of `levels`), faulty ones (kept, so a
// preview shows them), two files of the
// same level name ("a.txt" and "a.png"), a "pack.xml" without a title, and a
// pack without any level.
Problems ReadPack(const std::string& folder, std::vector<PackLevel>& levels);

// The text grid of a level image: the shared palette's letters where a
// brick's colours match one, else letters of its own with "colour" lines.
// False with `error` set when the image has more colours than letters.
bool LevelSourceText(const PackLevel& level, const Palette& palette, std::string& text, std::string& error);

// A preview sheet of the levels, `columns` levels a row, each drawn as its
// bricks over the dark floor with its name beneath. `width` and `height`
// receive the sheet's size in pixels.
std::vector<u32> PreviewSheet(const std::vector<PackLevel>& levels, int columns, u32& width, u32& height);

}  // namespace ZubrikTools
