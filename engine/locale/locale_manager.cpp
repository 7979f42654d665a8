#include "engine/locale/locale_manager.h"

#include <cctype>
#include <cstdlib>
#include <initializer_list>

#include "engine/app/game_manager.h"
#include "engine/foundation/files.h"
#include "engine/foundation/path_builder.h"
#include "engine/foundation/settings.h"
#include "engine/locale/locale_from_xml.h"

namespace KX {

LocaleManager* LocaleManager::Access() {
    static LocaleManager instance;
    return &instance;
}

TString LocaleManager::BasePath() const {
    TString path;
    if (folder_override.IsEmpty())
        path = PathBuilder::Access()->BuildCPath("locale.xml", PathID::Resources);
    else
        path = folder_override + "locale.xml";
    return path;
}

bool LocaleManager::HasLanguage(const char* language) const {
    if (!language || !*language)
        return false;
    const TString base = BasePath();
    return ExistsFile(LocaleFromXML::FileNameFor(base.c_str(), language).c_str());
}

void LocaleManager::Refresh() {
    const TString language = Settings::Access()->Get("language");
    const TString base = BasePath();
    // English stands in for a language whose file cannot be read; English
    // itself is not read twice (nor reported twice).
    if (!LocaleFromXML::Load(*this, base.c_str(), language.c_str()) && !(language == "en"))
        LocaleFromXML::Load(*this, base.c_str(), "en");
    if (manager)
        manager->RequestLayoutReload();
}

TString LocaleManager::LanguageFromEnvironment() {
    const char* value = nullptr;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        value = std::getenv(name);
        if (value && *value)
            break;
        value = nullptr;
    }
    TString code;
    if (!value)
        return code;
    for (const char* p = value; *p && code.Length() < 8; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (!std::isalpha(c))
            break;
        code += static_cast<char>(std::tolower(c));
    }
    // "C.UTF-8" and "POSIX" name no language.
    if (code == "c" || code == "posix")
        code.Clear();
    return code;
}

void LocaleManager::SetDefaultLanguageFromEnvironment(Settings& settings) const {
    const TString code = LanguageFromEnvironment();
    if (code.IsEmpty() || !HasLanguage(code.c_str()))
        return;
    Settings_Value* value = settings.RegisterValue("language", "en");
    if (!value)
        return;
    value->default_value = code;
    value->value = code;
}

}  // namespace KX
