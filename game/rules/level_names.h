// Zubrik::LevelName — the name a player reads for a level of the catalogue.
//
// A campaign level's name is translated under the locale key "levelname_"
// followed by its image's name without extension ("levelname_lvl_05",
// LevelInfo::NameKey), so a translation follows the image when the campaign
// is reordered. Without a translation, and for a pack's level, the level's
// own name (LevelInfo::title) is shown.
#pragma once

#include <string>

#include "game/base/game_types.h"

namespace KX {
class LocaleService;
}

namespace Zubrik {

class LevelInfo;
class Levels;

// The name of `info` in the current language of `locale` (may be null): the
// translation when the locale has one, else the catalogue's name; empty when
// neither exists.
std::string LevelName(const LevelInfo& info, KX::LocaleService* locale);

// The same for entry `number` of `levels` (may be null); empty for the
// placeholder (0) and numbers past the last level.
std::string LevelName(const Levels* levels, u32 number, KX::LocaleService* locale);

}  // namespace Zubrik
