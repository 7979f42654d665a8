#include "game/rules/level_names.h"

#include "engine/app/app_services.h"
#include "game/rules/levels.h"

namespace Zubrik {

std::string LevelNameKey(const LevelInfo& info) {
    if (info.file_name.empty())
        return std::string();
    return "levelname_" + info.file_name.substr(0, info.file_name.rfind('.'));
}

std::string LevelName(const LevelInfo& info, KX::LocaleService* locale) {
    const std::string key = LevelNameKey(info);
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
