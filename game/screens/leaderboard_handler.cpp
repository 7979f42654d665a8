/*
 * Keeps the game's score tables in the engine's leaderboards. RegisterLeaderboards or
 * UseLeaderboards takes the registry and registers the three campaign tables with default lines,
 * then each level pack's three local tables, whose ids come from a hash of the pack key.
 * OfferMatchScore routes a finished match's score to the campaign table or the pack's table, and
 * CheckAndAddNewHiscore enters it, remembering the table and score for the highscores screen's
 * glow. Login and UpdateLoginStatusBySettings switch the online login from the settings. The
 * handler is one static instance, so the registry, level sets and pack ids are shared by every
 * screen.
 */
#include "game/screens/leaderboard_handler.h"

#include <cstdlib>

#include "engine/app/game_manager.h"
#include "engine/foundation/hash.h"
#include "engine/foundation/settings.h"
#include "game/base/game_settings.h"
#include "engine/online/leaderboards.h"
#include "game/base/match_options.h"
#include "game/rules/level_sets.h"

namespace Zubrik {

const char* const g_username_setting = "username";

namespace {

struct TableInfo {
    const char* name;
    const char* online_id;
};

// In the order of their ids (the difficulties).
const TableInfo kTables[] = {
    {"Easy", "ZubrikEasy"},
    {"Normal", "ZubrikNormal"},
    {"Hard", "ZubrikHard"},
};

constexpr u32 kNameLimit = 64;
constexpr u32 kTableCount = sizeof(kTables) / sizeof(kTables[0]);
// A pack's three table ids are kPackTableIdBase | (slot << 2) | difficulty;
// the slot comes from the folder's name and moves on while it is taken.
constexpr u32 kPackSlotMask = 0x1FFFFFFFu;

void FillDefaultLines(KX::Leaderboard_Table& table) {
    // Ten name and score pairs from 10000 down in steps of 1000; the null pointer ends the
    // argument list.
    table.FillWithDefaults("Zubrik", 10000, "Brixa", 9000, "Voxelia", 8000, "Paddlewick", 7000, "Rebound", 6000,
                           "Mortar", 5000, "Cobble", 4000, "Pebble", 3000, "Gravel", 2000, "Dusty", 1000,
                           static_cast<const char*>(nullptr));
}

void RegisterTables(KX::Leaderboards& boards) {
    for (u32 id = 0; id < sizeof(kTables) / sizeof(kTables[0]); ++id) {
        // An id that already exists keeps its lines, so registering twice does not reset a table.
        if (boards.GetTableByID(id))
            continue;
        KX::Leaderboard_Table* table =
            boards.RegisterTable(id, kTables[id].name, kTables[id].online_id, KX::Leaderboard_Signed64, kNameLimit);
        if (table)
            FillDefaultLines(*table);
    }
}

// Whether the three ids of `slot` are free or already the tables of `key`.
bool SlotFits(const KX::Leaderboards& boards, u32 slot, const std::string& key) {
    for (u32 difficulty = 0; difficulty < kTableCount; ++difficulty) {
        const KX::Leaderboard_Table* table = boards.GetTableByID(kPackTableIdBase | (slot << 2) | difficulty);
        // A slot is taken when a table with one of its ids carries another pack's name; absent
        // ids, or this pack's own names, leave it usable.
        if (table && table->name != LeaderBoardHandler::PackTableName(key, difficulty).c_str())
            return false;
    }
    return true;
}

}  // namespace

LeaderBoardHandler* LeaderBoardHandler::Access() {
    // Function-local static: created on the first call and shared by all callers.
    static LeaderBoardHandler handler;
    return &handler;
}

bool LeaderBoardHandler::IsLoggedIn() const {
    return leaderboards && leaderboards->IsConnectedToOnlineService();
}

u32 LeaderBoardHandler::CheckAndAddNewHiscore(u32 difficulty, u32 score) {
    if (!leaderboards)
        return 0;
    KX::Leaderboard_Table* table = leaderboards->GetTableByID(difficulty);
    if (!table || table->id != difficulty)
        return 0;
    last_table = table;
    last_score = score;
    KX::Leaderboard_Score line{score, KX::kScoreDateNone};
    // The rank is read before the score goes in. It counts only if the line's date reads
    // kScoreDateUsed after EnterScore; otherwise the result is 0.
    const u32 rank = table->RankOf(line);
    leaderboards->EnterScore(difficulty, line, nullptr, false);
    return line.date == KX::kScoreDateUsed ? rank : 0;
}

u32 LeaderBoardHandler::OfferMatchScore(u32 score, int difficulty) {
    if (CurrentMatchOptions().KeepsScoresOut())
        return 0;
    // Out-of-range values such as -1 become normal.
    if (difficulty < 0 || difficulty >= kDifficultyCount)
        difficulty = Difficulty_Normal;
    const LevelFiles::LevelPack* pack = level_sets ? level_sets->PackInPlay() : nullptr;
    if (!pack)
        return CheckAndAddNewHiscore(static_cast<u32>(difficulty), score);
    // A pack's level counts only in the pack's own table; without it the
    // score is not entered anywhere (never in the campaign's).
    const u32 table = PackTableID(pack->key, static_cast<u32>(difficulty));
    return table ? CheckAndAddNewHiscore(table, score) : 0;
}

std::string LeaderBoardHandler::PackTableName(const std::string& key, u32 difficulty) {
    // A difficulty past the table list names the Normal table, e.g. 7 gives "pack:KEY:Normal".
    const u32 table = difficulty < kTableCount ? difficulty : static_cast<u32>(Difficulty_Normal);
    return "pack:" + key + ":" + kTables[table].name;
}

u32 LeaderBoardHandler::PackTableID(const std::string& key, u32 difficulty) const {
    const auto found = pack_table_ids.find(key);
    // 0 means no table: pack ids always carry kPackTableIdBase's bit, so they are never 0.
    if (found == pack_table_ids.end() || difficulty >= kTableCount)
        return 0;
    // The stored base is the Easy id; OR-ing in the difficulty picks the others, e.g. base
    // 0x80000014 with Hard (2) gives 0x80000016.
    return found->second | difficulty;
}

void LeaderBoardHandler::UseLevelSets(LevelSets* sets) {
    level_sets = sets;
    pack_table_ids.clear();
    RegisterPackTables();
}

void LeaderBoardHandler::RegisterPackTables() {
    if (!leaderboards || !level_sets)
        return;
    // Index 0 is skipped; from 1 on, each entry's pack key gets its tables.
    for (u32 set = 1; set < level_sets->Count(); ++set) {
        const std::string& key = level_sets->Pack(set)->key;
        // The mask keeps slot << 2 at or below 0x7FFFFFFC, clear of both the base bit and the two
        // difficulty bits.
        u32 slot = KX::GenerateHashFromString(key.c_str()) & kPackSlotMask;
        // Linear probing past slots held by another pack's tables, wrapping within the mask.
        while (!SlotFits(*leaderboards, slot, key))
            slot = (slot + 1) & kPackSlotMask;
        const u32 base = kPackTableIdBase | (slot << 2);
        for (u32 difficulty = 0; difficulty < kTableCount; ++difficulty) {
            if (leaderboards->GetTableByID(base | difficulty))
                continue;
            // No online id: the service never hears of a pack's scores.
            KX::Leaderboard_Table* table = leaderboards->RegisterTable(
                base | difficulty, PackTableName(key, difficulty).c_str(), "", KX::Leaderboard_Signed64, kNameLimit);
            if (table)
                FillDefaultLines(*table);
        }
        // Recorded even when some of the three ids already existed, since SlotFits checked that
        // they are this pack's.
        pack_table_ids[key] = base;
    }
}

void LeaderBoardHandler::Login(bool login, KX::Settings* settings) {
    if (!leaderboards || !settings)
        return;
    const char* name = settings->Get(g_username_setting).c_str();
    const char* mail = settings->Get(KX::g_online_score_mail).c_str();
    if (login)
        leaderboards->SetOnlinePlayerName(name, mail);
    // Nothing more to do when the login state already matches the request.
    if (IsLoggedIn() == login)
        return;
    if (login)
        leaderboards->SetOnlinePlayerName(name, mail);
    else
        leaderboards->ToggleLogin();
}

void LeaderBoardHandler::UpdateLoginStatusBySettings(KX::Settings* settings) {
    if (!settings)
        return;
    // Both settings must be non-empty to log in; if either is empty, the player is logged out.
    Login(!settings->Get(KX::g_online_score_mail).IsEmpty() && !settings->Get(g_username_setting).IsEmpty(),
          settings);
    // Logged out, the name still names the player's lines in the local
    // tables.
    if (leaderboards && !IsLoggedIn())
        leaderboards->player_name = settings->Get(g_username_setting);
}

void LeaderBoardHandler::RegisterLeaderboards(KX::GameManager* game_manager) {
    manager = game_manager;
    if (game_manager && game_manager->settings)
        game_manager->settings->RegisterValue(g_username_setting, "");
    KX::Leaderboards* boards =
        game_manager ? dynamic_cast<KX::Leaderboards*>(game_manager->Services().leaderboards) : nullptr;
    if (boards)
        UseLeaderboards(boards);
    if (game_manager)
        UseLevelSets(LevelSets::Access());
}

void LeaderBoardHandler::UseLeaderboards(KX::Leaderboards* boards) {
    leaderboards = boards;
    // A new registry drops the remembered score, whose table belonged to the old one.
    last_table = nullptr;
    last_score = 0;
    if (boards)
        RegisterTables(*boards);
    pack_table_ids.clear();
    RegisterPackTables();
}

}  // namespace Zubrik
