/*
 * Fills ten leaderboard lines into the layout, then follows the layout's variables each frame.
 * Enter reads the difficulty and calls ScoresToLayout. Update reads "back_click",
 * "online_page_click", "online_state" and "dif_state" (or, with no layout, the navigation
 * commands) and calls ScoresToLayout again when the list or the difficulty changed, or every frame
 * in online mode. ScoresToLayout picks the table through the shared LeaderBoardHandler: a pack's
 * table over the game-over panel, else the difficulty's, else table 0.
 */
#include "game/screens/highscores.h"

#include <cstdio>
#include <cstdlib>

#include "engine/app/game_manager.h"
#include "engine/foundation/settings.h"
#include "engine/layout/layout.h"
#include "engine/online/leaderboards.h"
#include "game/base/match_options.h"
#include "game/rules/level_sets.h"
#include "game/screens/leaderboard_handler.h"

namespace Zubrik {

namespace {

constexpr u32 kLinesShown = 10;
constexpr u32 kDifficulties = kDifficultyCount;

}  // namespace

Highscores::Highscores(bool title) : KX::GameState(StateID_Highscores), over_title(title) {
    // The tables exist before the leaderboards file is read.
    LeaderBoardHandler::Access()->RegisterLeaderboards(game_manager);
    // Without a settings store, Enter falls back to normal difficulty.
    if (settings)
        settings_view = std::make_unique<GameSettingsView>(*settings, &CurrentMatchOptions());
}

Highscores::~Highscores() = default;

const char* Highscores::LayoutText(const char* name) {
    KX::Layout* layout = dynamic_cast<KX::Layout*>(GetLayout(KX::GameStateLayout_Normal));
    return layout ? layout->FindVariable(name)->text.c_str() : "";
}

void Highscores::SetLayoutText(const char* name, const char* text) {
    if (KX::StateLayout* layout = GetLayout(KX::GameStateLayout_Normal))
        layout->SetVariable(name, text);
}

bool Highscores::Enter() {
    LoadStdLayouts("layout_enter_sub.xml", "layout_highscores.xml", "layout_exit_sub.xml", nullptr, nullptr);
    if (!over_title) {
        char text[32];
        // "%f" of 0.0 writes "0.000000" into "blackfade", which keeps the backdrop clear.
        std::snprintf(text, sizeof(text), "%f", 0.0);
        SetLayoutText("blackfade", text);
    }
    difficulty = static_cast<u32>(settings_view ? settings_view->Get().difficulty : Difficulty_Normal);
    char text[16];
    std::snprintf(text, sizeof(text), "%d", static_cast<int>(difficulty));
    SetLayoutText("dif_state", text);
    fresh = true;
    const bool entered = KX::GameState::Enter();
    ScoresToLayout();
    return entered;
}

void Highscores::Update(float dt) {
    KX::GameState::Update(dt);
    // Acts only when there is a parent, no sub-state change is pending and no sub-state of its own
    // is open; otherwise the base update alone runs.
    if (!parent || parent->substates.ChangePending() || GetCurrentSubStateDeep())
        return;
    LeaderBoardHandler& handler = *LeaderBoardHandler::Access();
    // Without a layout the navigation commands stand in for its buttons.
    const bool was_fresh = fresh;
    fresh = false;
    // A command counts only when there is no layout, it is not the first frame and input exists;
    // with a layout, its variables are read instead.
    const KX::SpecialCommand command =
        GetLayout(KX::GameStateLayout_Normal) || was_fresh || !input ? KX::SpecialCommand_None : input->GetCommand();
    if (KX::SettingToBool(LayoutText("back_click")) || command == KX::SpecialCommand_Cancel ||
        command == KX::SpecialCommand_Okay) {
        // No state has this id: the exit layout plays and no sub-state follows.
        parent->substates.ChangeToState(KX::kCloseAfterExit);
        return;
    }
    if (KX::SettingToBool(LayoutText("online_page_click"))) {
        // Reset first, so one click opens the service's page once rather than every frame.
        SetLayoutText("online_page_click", "0");
        if (handler.leaderboards)
            handler.leaderboards->ShowGameCenter(difficulty);
    }
    bool now_online = KX::SettingToBool(LayoutText("online_state"));
    u32 now_difficulty = static_cast<u32>(std::atoi(LayoutText("dif_state")));
    if (!GetLayout(KX::GameStateLayout_Normal)) {
        // Up flips the list (online XOR pressed), so true becomes false and false becomes true.
        now_online = online != (command == KX::SpecialCommand_Up);
        now_difficulty = difficulty;
        // Adds count minus 1 before the modulo so the unsigned value never drops below 0; e.g.
        // with a count of 3, difficulty 0 moves to 2.
        if (command == KX::SpecialCommand_Left)
            now_difficulty = (difficulty + kDifficulties - 1) % kDifficulties;
        else if (command == KX::SpecialCommand_Right)
            now_difficulty = (difficulty + 1) % kDifficulties;
    }
    const bool changed = now_online != online || now_difficulty != difficulty;
    online = now_online;
    difficulty = now_difficulty;
    // Online lines are rewritten every frame, so a list that arrives later replaces the blank
    // lines.
    if (changed || online)
        ScoresToLayout();
}

void Highscores::ScoresToLayout() {
    LeaderBoardHandler& handler = *LeaderBoardHandler::Access();
    KX::Leaderboards* boards = handler.leaderboards;
    if (!boards)
        return;
    // Over the game-over panel of a player's pack the pack's own table is
    // shown, which is local only.
    const LevelFiles::LevelPack* pack =
        !over_title && handler.level_sets ? handler.level_sets->PackInPlay() : nullptr;
    // Only a pack with registered tables yields an id; 0 then means the difficulty's campaign
    // table, since pack ids always carry the high bit.
    const u32 pack_table = pack ? handler.PackTableID(pack->key, difficulty) : 0;
    // A pack's table is always listed locally, whatever "online" says.
    const bool list_online = online && !pack_table;
    boards->SetLeaderboardMode(list_online ? 1 : 0);
    KX::Leaderboard_Table* table = boards->GetTableByID(pack_table ? pack_table : difficulty);
    if (!table)
        table = boards->GetTableByID(0);
    int new_line = -1;
    for (u32 rank = 1; rank <= kLinesShown; ++rank) {
        const KX::Leaderboard_TableEntry* line = table ? table->GetEntryByRank(rank, !list_online) : nullptr;
        char rank_text[16] = "";
        char name_text[160] = "";
        char score_text[48] = "";
        if (line && !line->no_scores_yet) {
            std::snprintf(rank_text, sizeof(rank_text), "%u.", rank);
            std::snprintf(name_text, sizeof(name_text), "%s", line->name.c_str());
            // In the table's format: all 64 bits, as the lines are ranked.
            KX::FormatLeaderboardScore(line->score, table->format, score_text, sizeof(score_text));
            // The score just entered (never a default line of the same score).
            if (!list_online && new_line < 0 && table == handler.last_table && line->score == handler.last_score &&
                line->date != KX::kScoreDateDefault)
                new_line = static_cast<int>(rank) - 1;
        }
        char key[16];
        // Keys are 0-based: rank 1 writes "score0", "rank0" and "name0".
        std::snprintf(key, sizeof(key), "score%u", rank - 1);
        SetLayoutText(key, score_text);
        std::snprintf(key, sizeof(key), "rank%u", rank - 1);
        SetLayoutText(key, rank_text);
        std::snprintf(key, sizeof(key), "name%u", rank - 1);
        SetLayoutText(key, name_text);
    }
    // The layout puts a glow behind that line.
    char text[16];
    // -1 when the last entered score is not among the shown lines, so no line gets the glow.
    std::snprintf(text, sizeof(text), "%d", new_line);
    SetLayoutText("new_line", text);
}

}  // namespace Zubrik
