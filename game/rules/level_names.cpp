/*
 * Picks the name a player reads for a level: the locale's non-empty text under the level's name
 * key when a locale is given, else LevelInfo::title; the numbered overload first rejects null
 * catalogues and out-of-range entries.
 */
#include "game/rules/level_names.h"

#include "engine/app/app_services.h"
#include "game/rules/levels.h"

namespace Zubrik {

std::string LevelName(const LevelInfo& info, KX::LocaleService* locale) {
    const std::string key = info.NameKey();
    if (locale && !key.empty()) {
        const KX::TString& text = locale->GetByNameDirect(key.c_str());
        if (!text.IsEmpty())
            return text.c_str();
    }
    return info.title;
}

std::string LevelName(const Levels* levels, u32 number, KX::LocaleService* locale) {
    if (!levels || number < 1 || number >= levels->Count())
        return std::string();
    return LevelName(levels->At(number), locale);
}

}  // namespace Zubrik
