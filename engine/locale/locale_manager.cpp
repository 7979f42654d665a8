#include "engine/locale/locale_manager.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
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

namespace {

// The language code at the start of a locale name ("de_DE.UTF-8" -> "de"):
// lower case, letters only, at most 8; "" for "C", "POSIX" and names that do
// not start with a letter.
TString CodeOfLocaleName(const char* name, const char* end) {
    TString code;
    for (const char* p = name; p < end && *p && code.Length() < 8; ++p) {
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

}  // namespace

std::vector<TString> LocaleManager::LanguagesFromEnvironment() {
    const char* value = nullptr;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        value = std::getenv(name);
        if (value && *value)
            break;
        value = nullptr;
    }
    std::vector<TString> codes;
    const TString locale_code = value ? CodeOfLocaleName(value, value + std::strlen(value)) : TString();
    // As with gettext, the list in LANGUAGE counts only when the locale
    // itself names a language.
    if (locale_code.IsEmpty())
        return codes;
    if (const char* list = std::getenv("LANGUAGE")) {
        for (const char* p = list; *p;) {
            const char* end = std::strchr(p, ':');
            if (!end)
                end = p + std::strlen(p);
            const TString code = CodeOfLocaleName(p, end);
            if (!code.IsEmpty())
                codes.push_back(code);
            p = *end ? end + 1 : end;
        }
    }
    codes.push_back(locale_code);
    return codes;
}

TString LocaleManager::LanguageFromEnvironment() {
    const std::vector<TString> codes = LanguagesFromEnvironment();
    return codes.empty() ? TString() : codes.front();
}

void LocaleManager::SetDefaultLanguageFromEnvironment(Settings& settings) const {
    for (const TString& code : LanguagesFromEnvironment()) {
        if (!HasLanguage(code.c_str()))
            continue;
        Settings_Value* value = settings.RegisterValue("language", "en");
        if (!value)
            return;
        value->default_value = code;
        value->value = code;
        return;
    }
}

}  // namespace KX
