// KX::LocaleManager — the program's one table of texts, for the language in
// the setting "language".
//
// Refresh() fills the table from "locale_<language>.xml" in the resource
// folder, falling back to "locale_en.xml" when the language has no file (and
// leaving the table empty when neither exists: literal texts still show).
// After each refresh the game manager is asked to reload its layouts so
// every visible text is taken again from the new table.
//
// First run: the default of "language" follows the user's locale
// environment (LC_ALL, then LC_MESSAGES, then LANG; "de_DE.UTF-8" gives
// "de") when the resource folder has a file for that language, else "en".
//
// Singleton (Access), destroyed at program exit; main thread only.
#pragma once

#include <vector>

#include "engine/app/app_services.h"
#include "engine/foundation/tstring.h"
#include "engine/locale/locale.h"

namespace KX {

class GameManager;
class Settings;

class LocaleManager : public Locale, public LocaleService {
public:
    static LocaleManager* Access();

    LocaleManager() = default;

    // Re-reads the table for the current "language" setting (see above).
    void Refresh() override;
    // LocaleService: the table's lookups (see locale.h).
    using Locale::GetByName;
    const TString& GetByName(const char* text) override { return Locale::GetByName(text); }
    const TString& GetByNameDirect(const char* name) override { return Locale::GetByNameDirect(name); }

    // The game manager whose layouts are reloaded after a refresh (null:
    // none). Not owned.
    void SetManager(GameManager* game_manager) { manager = game_manager; }
    // Reads the locale files from `folder` (a path ending in "/") instead of
    // the program's resource folder; null or empty restores it.
    void SetFolder(const char* folder) { folder_override = folder; }
    // The full path of the base file name "locale.xml" in the folder in use.
    TString BasePath() const;
    // True when the folder in use has a file for `language`.
    bool HasLanguage(const char* language) const;

    // The language codes the user's environment asks for, most wanted first
    // (lower case, letters only, at most 8 each): the entries of LANGUAGE
    // (a colon-separated list), then the language of the locale (the first
    // set of LC_ALL, LC_MESSAGES, LANG). Empty when the locale is unset, "C"
    // or "POSIX" (LANGUAGE is then ignored, as gettext does).
    static std::vector<TString> LanguagesFromEnvironment();
    // The first of LanguagesFromEnvironment, or "".
    static TString LanguageFromEnvironment();
    // Makes the first language of the environment that has a file the
    // default (and current value) of "language" in `settings`; nothing when
    // none has one. Called before the settings file is read, so a stored
    // choice still wins.
    void SetDefaultLanguageFromEnvironment(Settings& settings) const;

private:
    GameManager* manager = nullptr;
    TString folder_override;
};

}  // namespace KX
