// Level packs as zubrik-levels sees them: the game's pack reader and level
// checks (game/rules/level_pack.h, brought into this namespace) and the
// preview sheet the tool draws.
#pragma once

#include <vector>

#include "game/rules/level_pack.h"
#include "tools/gen_levels/level_catalogue.h"

namespace ZubrikTools {

using Zubrik::LevelFiles::BuiltInPalette;
using Zubrik::LevelFiles::CheckLevelPixels;
using Zubrik::LevelFiles::IsLevelFileName;
using Zubrik::LevelFiles::LevelSourceText;
using Zubrik::LevelFiles::PackLevel;
using Zubrik::LevelFiles::Problems;
using Zubrik::LevelFiles::ReadLevelFile;
using Zubrik::LevelFiles::ReadPack;

// A preview sheet of the levels, `columns` levels a row, each drawn as its
// bricks over the dark floor with its name beneath. `width` and `height`
// receive the sheet's size in pixels.
std::vector<u32> PreviewSheet(const std::vector<PackLevel>& levels, int columns, u32& width, u32& height);

}  // namespace ZubrikTools
