// Zubrik::LeaderBoardHandler — the game's single access point to its score
// tables in the engine's leaderboards.
//
// The game keeps one table per difficulty (id = difficulty): "Easy",
// "Normal" and "Hard", known to the score service as "ZubrikEasy",
// "ZubrikNormal" and "ZubrikHard", each starting with ten default lines
// (10000 down to 1000). The tables must be registered before the
// leaderboards file is read, so that loaded lines are checked against the
// defaults; the game does it while its states are built.
//
// Each player's level pack has tables of its own, one per difficulty, kept
// only locally (no online id, so never posted): named "pack:KEY:Easy" ...
// after the pack's folder KEY, with ids from kPackTableIdBase up made from
// the folder's name (stable from run to run, whatever other packs exist), so
// they can never take the campaign's names or ids. They are registered with
// the campaign's, before the file is read.
//
// The handler enters the score of a finished game, logs the player in to and
// out of the score service from the settings "username" and
// "online_score_mail", and tells whether the player is logged in. Without
// leaderboards every operation does nothing. Main thread only.
#pragma once

#include <map>
#include <string>

#include "game/base/game_types.h"

namespace KX {
class GameManager;
class Leaderboards;
class Leaderboard_Table;
class Settings;
}  // namespace KX

namespace Zubrik {

class LevelSets;

// Setting with the player's name at the score service (default empty).
extern const char* const g_username_setting;  // "username"

// Number of default lines of each table.
constexpr u32 kDefaultScoreLines = 10;
// Pack tables have ids from here up (the campaign's are 0 .. 2).
constexpr u32 kPackTableIdBase = 0x80000000u;

class LeaderBoardHandler {
public:
    // The single handler, created zeroed on first use; lives until exit.
    static LeaderBoardHandler* Access();

    // False without leaderboards; else whether a player is logged in to the
    // score service.
    bool IsLoggedIn() const;

    // Enters `score` of a game played on `difficulty` into that table (no
    // date, the player's name or "You"; posted to the service when logged
    // in) and remembers table and score. Returns the 1-based rank the line
    // got, 0 when it was not entered (no leaderboards, no such table, or the
    // same line already exists).
    u32 CheckAndAddNewHiscore(u32 difficulty, u32 score);

    // Offers the score of the one-player match in progress to the table of
    // `difficulty` (0..2; anything else counts as normal), as the level-won
    // and game-over panels do: the campaign's, or the pack's own when the
    // level sets say a pack is in play. A run that keeps its scores out of
    // the tables (--play) enters nothing. Returns what CheckAndAddNewHiscore
    // returns.
    u32 OfferMatchScore(u32 score, int difficulty);

    // Takes the level sets (not owned; null: none) and registers the tables
    // of each of their packs in the leaderboards (when there are any).
    void UseLevelSets(LevelSets* sets);
    // The id of the table of pack `key` on `difficulty` (0..2); 0 when the
    // pack's tables are not registered.
    u32 PackTableID(const std::string& key, u32 difficulty) const;
    // "pack:KEY:Easy", "pack:KEY:Normal" or "pack:KEY:Hard".
    static std::string PackTableName(const std::string& key, u32 difficulty);

    // Logs in (`login` true) with the settings "username" and
    // "online_score_mail", or out. Without leaderboards: nothing.
    void Login(bool login, KX::Settings* settings);
    // Logs in when both "online_score_mail" and "username" are set, else out;
    // logged out, "username" (empty: "You") names the local lines entered
    // from then on.
    void UpdateLoginStatusBySettings(KX::Settings* settings);

    // Takes the game manager's leaderboards (when it has them) and registers
    // the three tables with their default lines (once; later calls only take
    // the pointers), and with a manager the program's level sets with their
    // packs' tables (LevelSets::Access()). Also registers the setting
    // "username".
    void RegisterLeaderboards(KX::GameManager* manager);
    // The same with a given registry (null: forget it); for tools and tests.
    void UseLeaderboards(KX::Leaderboards* boards);

    KX::GameManager* manager = nullptr;
    KX::Leaderboards* leaderboards = nullptr;  // not owned; null until set
    KX::Leaderboard_Table* last_table = nullptr;  // table of the last entered score
    u32 last_score = 0;                           // the last entered score
    LevelSets* level_sets = nullptr;              // not owned; null: the campaign only

private:
    void RegisterPackTables();
    std::map<std::string, u32> pack_table_ids;  // pack key -> id of its Easy table
};

}  // namespace Zubrik
