/*
 * Runs two end-to-end checks, picked by command prefix. One compares the name of the current
 * level, translated when the locale has a translation, with an expected name. The other counts the
 * lines a player entered in a named local score table. A failing check writes into `error` what it
 * found.
 */
#include "game/setup/script_checks.h"

#include <cstdlib>

#include "engine/app/game_manager.h"
#include "engine/foundation/parse_number.h"
#include "engine/app/app_services.h"
#include "engine/online/leaderboards.h"
#include "game/rules/level_sets.h"
#include "game/rules/levels.h"

namespace Zubrik {

namespace {

bool CheckLevel(const std::string& name, KX::GameManager& manager, std::string& error) {
    const Levels* levels = LevelSets::Access()->InPlay();
    // A current_level of 0 counts as no level, and a value at or past Count is out of range.
    if (!levels || levels->current_level == 0 || levels->current_level >= levels->Count()) {
        error = "no level is current";
        return false;
    }
    const LevelInfo& info = levels->At(levels->current_level);
    std::string shown = info.title;
    const std::string key = info.NameKey();
    // The translation replaces the stored title only when a locale exists, the level has a name
    // key and the lookup gives a non-empty text.
    if (KX::LocaleService* locale = manager.Services().locale; locale && !key.empty()) {
        const char* translated = locale->GetByNameDirect(key.c_str()).c_str();
        if (*translated)
            shown = translated;
    }
    if (shown == name)
        return true;
    error = "the level is \"" + shown + "\", not \"" + name + "\"";
    return false;
}

bool CheckScores(const std::string& arguments, KX::GameManager& manager, std::string& error) {
    // The split is at the last space, so a table name may contain spaces: "pack:example Normal 3"
    // gives the name "pack:example Normal" and the count 3.
    const size_t space = arguments.rfind(' ');
    unsigned long expected = 0;
    if (space == std::string::npos || !KX::ParseUnsigned(arguments.c_str() + space + 1, 1000, expected)) {
        error = "\"scores\" needs a table's name and a number of lines";
        return false;
    }
    const std::string name = arguments.substr(0, space);
    // If the leaderboard service is not a KX::Leaderboards, boards is null, no table is found and
    // the check fails.
    const KX::Leaderboards* boards = dynamic_cast<KX::Leaderboards*>(manager.Services().leaderboards);
    const KX::Leaderboard_Table* table = nullptr;
    for (u32 i = 0; boards && i < boards->tables.Count() && !table; ++i)
        if (name == boards->tables[i]->name.c_str())
            table = boards->tables[i];
    if (!table) {
        error = "no score table \"" + name + "\"";
        return false;
    }
    unsigned long entered = 0;
    // Lines still carrying the default date are not counted as entered.
    for (const KX::Leaderboard_TableEntry* line : table->local_entries)
        entered += line->date != KX::kScoreDateDefault;
    if (entered == expected)
        return true;
    error = "the table \"" + name + "\" holds " + std::to_string(entered) + " lines of a player, not " +
            std::to_string(expected);
    return false;
}

}  // namespace

bool RunScriptCheck(const std::string& command, KX::GameManager& manager, bool& known, std::string& error) {
    // `known` is set up front and cleared only on fall-through; both prefixes include the trailing
    // space, so a bare "level" is unknown.
    known = true;
    if (command.compare(0, 6, "level ") == 0)
        return CheckLevel(command.substr(6), manager, error);
    if (command.compare(0, 7, "scores ") == 0)
        return CheckScores(command.substr(7), manager, error);
    known = false;
    return false;
}

}  // namespace Zubrik
