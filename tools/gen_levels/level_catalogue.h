// The campaign's level catalogue as the content tools see it: level sources
// (readable text grids), the 26 x 14 level images made from them, the
// scrambled "levels.xml" that lists them, and the checks that keep the three
// in agreement.
//
// The level sources, the images and the playability rules are the game's
// own (game/rules/level_source.h, brought into this namespace below); this
// adds the catalogue around them. The catalogue checksum is the one the game
// verifies at start-up; a mismatch seals every level, so the tools refuse to
// write one that does not match.
#pragma once

#include <string>
#include <vector>

#include "engine/foundation/types.h"
#include "game/rules/level_source.h"

namespace ZubrikTools {

using KX::u32;
using Zubrik::LevelFiles::BrickColour;
using Zubrik::LevelFiles::BrickCounts;
using Zubrik::LevelFiles::CountBricks;
using Zubrik::LevelFiles::kEmptyPixel;
using Zubrik::LevelFiles::kHardPixel;
using Zubrik::LevelFiles::kImageHeight;
using Zubrik::LevelFiles::kImagePixels;
using Zubrik::LevelFiles::kImageWidth;
using Zubrik::LevelFiles::kLevelColumns;
using Zubrik::LevelFiles::kLevelRows;
using Zubrik::LevelFiles::LevelPixels;
using Zubrik::LevelFiles::LevelSource;
using Zubrik::LevelFiles::Palette;
using Zubrik::LevelFiles::ParseLevelSource;
using Zubrik::LevelFiles::ParsePalette;
using Zubrik::LevelFiles::ReadWholeFile;
using Zubrik::LevelFiles::WalledInBricks;

// The game's per-image checksum over 364 pixels; transparent pixels count as
// kEmptyPixel whatever their colour.
u32 ImageChecksum(const std::vector<u32>& pixels);
// The catalogue checksum over the image checksums of levels 1, 2, ... in
// order; 0 for an empty list.
u32 CatalogueChecksum(const std::vector<u32>& image_checksums);

// The plain text of "levels.xml" for the given image base names and checksum;
// `titles` (empty, or one per level) are the levels' names ("Smiley"), which
// the level-select screen shows when no translation names the level.
std::string CatalogueXml(const std::vector<std::string>& level_names, u32 checksum,
                         const std::vector<std::string>& titles = {});

// Reads a plain (already unscrambled) "levels.xml": the level base names in
// order and the stored checksum. False when the root or the checksum is
// missing.
bool ParseCatalogueXml(const std::string& text, std::vector<std::string>& level_names,
                       u32& checksum);

// Checks a built resource folder: "levels.xml" unscrambles with `key` and
// parses, every listed image exists, decodes and is 26 x 14, the stored
// checksum equals the one computed from the images, every level has at least
// one normal brick, and the first `gentle_levels` levels have no hard brick.
// Returns the problems found (empty = all good); `counts` receives the brick
// counts per level in catalogue order.
std::vector<std::string> CheckCatalogue(const std::string& res_dir, const char* key, int gentle_levels,
                                        std::vector<BrickCounts>& counts);

}  // namespace ZubrikTools
