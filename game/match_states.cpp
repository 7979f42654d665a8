/*
 * Runs the match's panels as sub-states of the match. Each panel loads its layouts on Enter,
 * counts the seconds it has been shown and reads its navigation command through
 * MatchPanel::Command, which gives nothing on the frame the panel was entered or while a deeper
 * sub-state is open. A panel moves on by asking its parent's sub-state manager for another id (a
 * negative one, the countdown or try-again) or by sending the game manager to the title. The
 * level-won and round panels call InGame::LevelWon on entry. The one-player panels offer the score
 * to the leaderboard handler, and the round panel keeps pause off until it exits.
 */
#include "game/match_states.h"

#include <cstdio>

#include "engine/app/game_manager.h"
#include "engine/app/state_layout.h"
#include "engine/foundation/settings.h"
#include "engine/layout/layout.h"
#include "game/highscores.h"
#include "game/in_game.h"
#include "game/leaderboard_handler.h"
#include "game/match_options.h"
#include "game/player_data.h"

namespace Zubrik {

MatchPanel::MatchPanel(int state_id, InGame& m) : KX::GameState(state_id), match(m) {}

// Enter resets the shown time and marks the panel fresh, so Command withholds input on the
// entering frame.
bool MatchPanel::Enter() {
    shown = 0.0f;
    fresh = true;
    return KX::GameState::Enter();
}

KX::SpecialCommand MatchPanel::Command() {
    // fresh is cleared before the test, so only the first Command call after Enter is swallowed. A
    // null input or an open sub-state (such as the highscores over game over) also gives no
    // command.
    const bool was_fresh = fresh;
    fresh = false;
    if (was_fresh || !input || GetCurrentSubStateDeep())
        return KX::SpecialCommand_None;
    return input->GetCommand();
}

// --- pause ----------------------------------------------------------------------

PauseScreen::PauseScreen(InGame& m) : MatchPanel(StateID_Pause, m) { flags |= KX::GameStateFlag_PausesParent; }

void PauseScreen::Update(float dt) {
    KX::GameState::Update(dt);
    shown += dt;
    const KX::SpecialCommand c = Command();
    // Okay, cancel and pause all resume. The match's paused flag and its "paused" layout variable
    // are cleared before the parent is asked for state -1.
    if (c == KX::SpecialCommand_Okay || c == KX::SpecialCommand_Cancel || c == KX::SpecialCommand_Pause) {
        match.pause_just_closed = true;
        match.paused_flag = false;
        match.SetVariable("paused", "0");
        parent->substates.ChangeToState(-1);
    }
}

// --- try again ---------------------------------------------------------------------

TryAgain::TryAgain(InGame& m) : MatchPanel(StateID_TryAgain, m) {}

bool TryAgain::Enter() {
    LoadStdLayouts("layout_exit_rollo_ingame.xml", nullptr, "layout_enter_rollo_ingame.xml", nullptr,
                   nullptr);
    return MatchPanel::Enter();
}

void TryAgain::Update(float dt) {
    KX::GameState::Update(dt);
    // Waits until the shutter's enter layout has finished and no other change is pending, so the
    // request below is made once.
    if (!IsLayoutFinished(KX::GameStateLayout_Enter, true) || parent->substates.ChangePending())
        return;
    // The duel restarts through the countdown. One player goes straight to -2, which
    // WantsToChangeStateTo accepts along with the countdown.
    match.players->try_again_requested = true;
    parent->substates.ChangeToState(match.NumPlayers() == 2 ? StateID_Countdown : -2);
}

// --- countdown -------------------------------------------------------------------------

Countdown::Countdown(InGame& m) : MatchPanel(StateID_Countdown, m) {}

const char* Countdown::PanelText() const {
    // Whole seconds left, by truncation: shown 0.4 gives "3" and 2.7 gives "1". From 3.0 on, left
    // is 0 or less and "Go!" is shown.
    const int left = 3 - static_cast<int>(shown);
    std::snprintf(text, sizeof(text), left > 0 ? "%d" : "Go!", left);
    return text;
}

void Countdown::Update(float dt) {
    // While a sub-state is open the countdown neither updates its state nor counts time.
    if (ActiveSubState())
        return;
    KX::GameState::Update(dt);
    shown += dt;
    // The countdown's layout ends it; without one, three seconds do.
    const bool layout = GetLayout(KX::GameStateLayout_Normal) != nullptr;
    if ((layout && IsLayoutFinished(KX::GameStateLayout_Normal, true)) || (!layout && shown >= 3.0f))
        parent->substates.ChangeToState(-2);
}

// --- level won ------------------------------------------------------------------------------

Win1p::Win1p(InGame& m) : MatchPanel(StateID_Win1p, m) {}

bool Win1p::Enter() {
    LoadStdLayouts("layout_enter_sub_delayed.xml", "layout_win_1p.xml", "layout_exit_sub.xml", nullptr,
                   nullptr);
    char text[16];
    // The one-player score goes into the layout's score variable and to the leaderboards before
    // LevelWon runs.
    std::snprintf(text, sizeof(text), "%u", match.players->player[0].score);
    if (KX::StateLayout* l = GetLayout(KX::GameStateLayout_Normal))
        l->SetVariable("score", text);
    LeaderBoardHandler::Access()->OfferMatchScore(match.players->player[0].score, KX::Settings::Access());
    match.LevelWon();
    return MatchPanel::Enter();
}

void Win1p::Update(float dt) {
    KX::GameState::Update(dt);
    shown += dt;
    if (Command() == KX::SpecialCommand_Okay && !parent->substates.ChangePending())
        parent->substates.ChangeToState(-2);
}

// --- duel round ---------------------------------------------------------------------------------

WinLose2p::WinLose2p(InGame& m) : MatchPanel(StateID_WinLose2p, m) {}

bool WinLose2p::Enter() {
    decided = false;
    match.LevelWon();
    LoadStdLayouts("layout_enter_sub_delayed.xml", "layout_winlose_2p.xml", "layout_exit_sub.xml",
                   nullptr, nullptr);
    return MatchPanel::Enter();
}

const char* WinLose2p::PanelText() const {
    const Players& p = *match.players;
    // The text reads "Player 2" only when player[1] is the winner; any other winner, including
    // none, reads "Player 1".
    std::snprintf(text, sizeof(text), "Player %u wins the round  %d : %d  -  Space: next round   Esc: quit",
                  p.winner == &p.player[1] ? 2u : 1u, p.player[0].wins, p.player[1].wins);
    return text;
}

void WinLose2p::Update(float dt) {
    KX::GameState::Update(dt);
    shown += dt;
    const Players& p = *match.players;
    char text_score[32];
    // Rewritten every frame, so the tally follows wins changed after Enter. The winner and loser
    // variables are only written when player[1] won, leaving the layout's own values otherwise.
    std::snprintf(text_score, sizeof(text_score), "%d : %d", p.player[0].wins, p.player[1].wins);
    if (KX::StateLayout* l = GetLayout(KX::GameStateLayout_Normal)) {
        l->SetVariable("score", text_score);
        if (p.winner == &p.player[1]) {
            l->SetVariable("winner", "1");
            l->SetVariable("loser", "0");
        }
    }
    // After a choice, further commands are ignored while the change is carried out. Pause stays
    // disabled until Exit.
    if (decided)
        return;
    match.SetVariable("enable_pause", "0");
    const KX::SpecialCommand c = Command();
    if (c == KX::SpecialCommand_Okay) {
        decided = true;
        parent->substates.ChangeToState(-2);
    } else if (c == KX::SpecialCommand_Cancel) {
        decided = true;
        game_manager->ChangeToState(StateID_Title);
    }
}

void WinLose2p::Exit() {
    // Pause is turned back on however the panel is left.
    match.SetVariable("enable_pause", "1");
    MatchPanel::Exit();
}

// --- game over ---------------------------------------------------------------------------------------

GameOver::GameOver(InGame& m) : MatchPanel(StateID_GameOver, m) {}

bool GameOver::Enter() {
    LoadStdLayouts("layout_enter_sub.xml", "layout_gameover.xml", "layout_exit_sub_fast.xml", nullptr,
                   nullptr);
    char text[16];
    std::snprintf(text, sizeof(text), "%u", match.players->player[0].score);
    if (KX::StateLayout* l = GetLayout(KX::GameStateLayout_Normal))
        l->SetVariable("score", text);
    // Game over offers the score as Win1p does, but does not call LevelWon.
    LeaderBoardHandler::Access()->OfferMatchScore(match.players->player[0].score, KX::Settings::Access());
    return MatchPanel::Enter();
}

void GameOver::Update(float dt) {
    KX::GameState::Update(dt);
    shown += dt;
    // No input is taken while any state change is pending or while the highscores are open over
    // the panel.
    if (game_manager->states.ChangePending() || parent->substates.ChangePending() || ActiveSubState())
        return;
    const KX::SpecialCommand c = Command();
    KX::Layout* layout = dynamic_cast<KX::Layout*>(GetLayout(KX::GameStateLayout_Normal));
    // The layout's hiscores_click flag is cleared once read, so one click opens the highscores
    // once. Cursor up does the same without a layout.
    if ((layout && KX::SettingToBool(layout->FindVariable("hiscores_click")->text.c_str())) ||
        c == KX::SpecialCommand_Up) {
        if (layout)
            layout->SetVariable("hiscores_click", "0");
        PushSubState(StateID_Highscores);
    } else if (c == KX::SpecialCommand_Okay)
        parent->substates.ChangeToState(StateID_TryAgain);
    else if (c == KX::SpecialCommand_Cancel)
        game_manager->ChangeToState(StateID_Title);
}

}  // namespace Zubrik
