/*
 * Panels shown over the match as its sub-states: the try-again shutter, the duel countdown, the
 * one-player level-won panel, the duel round panel and the game-over panel. Each builds on
 * MatchPanel, which holds the InGame match, counts the seconds shown and reads button clicks from
 * its normal layout. A button reaches the code as a layout variable holding a non-zero number, and
 * TakeLayoutClick takes it once. Panels with a jingle cross-fade it against the match song by the
 * panel's opacity and restore the song on Exit. The win and game-over panels switch the match's
 * pause button off while shown and back on as they exit.
 */
#include "game/match/match_states.h"

#include <cstdio>
#include <cstdlib>

#include "engine/app/game_manager.h"
#include "engine/app/app_services.h"
#include "engine/app/state_layout.h"
#include "engine/foundation/hash.h"
#include "engine/foundation/settings.h"
#include "engine/layout/layout.h"
#include "game/screens/highscores.h"
#include "game/match/in_game.h"
#include "game/screens/leaderboard_handler.h"
#include "game/rules/levels.h"
#include "game/base/match_options.h"
#include "game/rules/player_data.h"

namespace Zubrik {

// A click is a variable whose text parses to non-zero; writing "0" back makes each click count
// once. A layout that is not a KX::Layout never reports a click.
bool TakeLayoutClick(KX::StateLayout* layout, const char* name) {
    KX::Layout* l = dynamic_cast<KX::Layout*>(layout);
    if (!l)
        return false;
    KX::Layout_Variable* v = l->FindVariable(name);
    if (std::atof(v->text.c_str()) == 0.0)
        return false;
    v->text = "0";
    return true;
}

// Writes the variable into every layout slot that holds a layout, so the enter, normal and exit
// layouts all show the same text.
void SetLayoutsVariable(KX::GameState& state, const char* name, const char* value) {
    for (int slot = 0; slot < KX::GameStateLayout_Count; ++slot)
        if (KX::StateLayout* l = state.GetLayout(static_cast<KX::GameStateLayoutID>(slot)))
            l->SetVariable(name, value);
}

MatchPanel::MatchPanel(int state_id, InGame& m) : KX::GameState(state_id), match(m) {}

bool MatchPanel::Enter() {
    shown = 0.0f;
    fresh = true;
    return KX::GameState::Enter();
}

// Returns no command on the first call after Enter, without input, or while a nested sub-state is
// active.
KX::SpecialCommand MatchPanel::Command() {
    const bool was_fresh = fresh;
    fresh = false;
    if (was_fresh || !input || GetCurrentSubStateDeep())
        return KX::SpecialCommand_None;
    return input->GetCommand();
}

bool MatchPanel::Clicked(const char* name) { return TakeLayoutClick(GetLayout(KX::GameStateLayout_Normal), name); }

// Clamps the fade to [0, 1]: fade 0.25 gives song 0.75 and jingle 0.25, and fade -1 gives song 1
// and jingle 0.
SongVolumes CrossFadeVolumes(float fade) {
    const float v = fade < 0.0f ? 0.0f : (fade > 1.0f ? 1.0f : fade);
    return {1.0f - v, v};
}

void MatchPanel::AdjustSongVolumes(const char* jingle) {
    KX::MusicService* music = game_manager ? game_manager->Services().music : nullptr;
    const KX::StateLayout* l = GetLayout(KX::GameStateLayout_Normal);
    if (!music || !l)
        return;
    // The panel's master opacity serves as the fade, so the jingle rises as the panel fades in.
    const SongVolumes v = CrossFadeVolumes(l->MasterOpacity());
    music->SetMusicVolume(KX::GenerateHashFromString(kMatchSong), v.song);
    music->SetMusicVolume(KX::GenerateHashFromString(jingle), v.jingle);
}

void MatchPanel::EndJingle(const char* jingle) {
    KX::MusicService* music = game_manager ? game_manager->Services().music : nullptr;
    if (!music)
        return;
    // Stops the jingle and returns the match song to full volume.
    music->StopMusic(KX::GenerateHashFromString(jingle), true);
    music->SetMusicVolume(KX::GenerateHashFromString(kMatchSong), 1.0f);
}

// --- try again ---------------------------------------------------------------------

TryAgain::TryAgain(InGame& m) : MatchPanel(StateID_TryAgain, m) {}

bool TryAgain::Enter() {
    LoadStdLayouts("layout_exit_rollo_ingame.xml", nullptr, "layout_enter_rollo_ingame.xml", nullptr,
                   nullptr);
    // The shutter shows what comes next: the level (already chosen by the
    // time the shutter closes) or the duel's next round.
    const Players& p = *match.players;
    char text[16];
    // In the duel the number is the coming round: wins of 1 and 2 give round 4.
    if (match.NumPlayers() == 2)
        std::snprintf(text, sizeof(text), "%d", p.player[0].wins + p.player[1].wins + 1);
    else
        std::snprintf(text, sizeof(text), "%u", match.levels ? match.levels->current_level : 1u);
    SetLayoutsVariable(*this, "number", text);
    SetLayoutsVariable(*this, "players", match.NumPlayers() == 2 ? "2" : "1");
    SetLayoutsVariable(*this, "level_name", match.CurrentLevelName().c_str());
    return MatchPanel::Enter();
}

void TryAgain::Update(float dt) {
    KX::GameState::Update(dt);
    // Waits for the enter layout to finish and for no other change to be pending, so the request
    // and the change happen only once.
    if (!IsLayoutFinished(KX::GameStateLayout_Enter, true) || parent->substates.ChangePending())
        return;
    match.players->try_again_requested = true;
    // The duel goes on to the countdown; one player simply closes the shutter.
    parent->substates.ChangeToState(match.NumPlayers() == 2 ? StateID_Countdown : KX::kCloseAfterExit);
    // The opening shutter takes over from the closed one in this very
    // frame: evaluated once now, it is drawn closed instead of not at all.
    if (KX::StateLayout* opening = GetLayout(KX::GameStateLayout_Exit))
        opening->Update(0.0f, nullptr);
}

// --- countdown -------------------------------------------------------------------------

Countdown::Countdown(InGame& m) : MatchPanel(StateID_Countdown, m) {}

bool Countdown::Enter() {
    LoadStdLayouts(nullptr, "layout_countdown_2p.xml", nullptr, nullptr, nullptr);
    return MatchPanel::Enter();
}

void Countdown::Update(float dt) {
    // Nothing advances while a nested sub-state is shown; the countdown closes itself once its
    // normal layout has finished.
    if (ActiveSubState())
        return;
    KX::GameState::Update(dt);
    shown += dt;
    if (IsReallyFinished(KX::GameStateLayout_Normal) && !parent->substates.ChangePending())
        parent->substates.ChangeToState(KX::kCloseAfterExit);
}

// Shows player one's score and offers it, with the match difficulty, to the leaderboard.
void MatchPanel::LoadScorePanel(const char* enter, const char* normal, const char* exit) {
    LoadStdLayouts(enter, normal, exit, nullptr, nullptr);
    const u32 score = match.players->player[0].score;
    char text[16];
    std::snprintf(text, sizeof(text), "%u", score);
    if (KX::StateLayout* l = GetLayout(KX::GameStateLayout_Normal))
        l->SetVariable("score", text);
    LeaderBoardHandler::Access()->OfferMatchScore(score, match.Difficulty());
}

// --- level won ------------------------------------------------------------------------------

Win1p::Win1p(InGame& m) : MatchPanel(StateID_Win1p, m) {}

bool Win1p::Enter() {
    LoadScorePanel("layout_enter_sub_delayed.xml", "layout_win_1p.xml", "layout_exit_sub.xml");
    // After the campaign's last level the way on is the finale.
    const Levels* levels = match.levels;
    // last_level is "1" when the current level is at or past the catalogue's last.
    const bool last = levels && levels->current_level >= levels->LastLevel();
    if (KX::StateLayout* l = GetLayout(KX::GameStateLayout_Normal))
        l->SetVariable("last_level", last ? "1" : "0");
    match.LevelWon();
    match.SetVariable("enable_pause", "0");
    return MatchPanel::Enter();
}

void Win1p::Exit() {
    EndJingle(kWonJingle);
    match.SetVariable("enable_pause", "1");
    MatchPanel::Exit();
}

void Win1p::Update(float dt) {
    KX::GameState::Update(dt);
    shown += dt;
    AdjustSongVolumes(kWonJingle);
    // The pending check keeps a second click from queuing another change.
    if (Clicked("nextlevel_click") && !parent->substates.ChangePending())
        parent->substates.ChangeToState(KX::kCloseAfterExit);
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

void WinLose2p::Update(float dt) {
    KX::GameState::Update(dt);
    shown += dt;
    AdjustSongVolumes(kWonJingle);
    const Players& p = *match.players;
    char text_score[32];
    // Refreshed every frame: wins of 2 and 1 read "2 : 1".
    std::snprintf(text_score, sizeof(text_score), "%d : %d", p.player[0].wins, p.player[1].wins);
    KX::StateLayout* l = GetLayout(KX::GameStateLayout_Normal);
    if (l) {
        l->SetVariable("score", text_score);
        // Winner and loser are written only when player two won; otherwise the layout keeps its
        // own values.
        if (p.winner == &p.player[1]) {
            l->SetVariable("winner", "1");
            l->SetVariable("loser", "0");
        }
    }
    // After continue or quit has acted, the buttons are no longer read, so at most one of them
    // takes effect.
    if (decided)
        return;
    // The match's pause button works until the panel shows.
    match.SetVariable("enable_pause", l && l->MasterOpacity() >= 0.01f ? "0" : "1");
    if (Clicked("continue_click")) {
        decided = true;
        parent->substates.ChangeToState(KX::kCloseAfterExit);
    } else if (Clicked("quit_click")) {
        decided = true;
        game_manager->ChangeToState(StateID_Title);
    }
}

void WinLose2p::Exit() {
    EndJingle(kWonJingle);
    match.SetVariable("enable_pause", "1");
    MatchPanel::Exit();
}

// --- game over ---------------------------------------------------------------------------------------

GameOver::GameOver(InGame& m) : MatchPanel(StateID_GameOver, m) {}

bool GameOver::Enter() {
    LoadScorePanel("layout_enter_sub.xml", "layout_gameover.xml", "layout_exit_sub_fast.xml");
    match.SetVariable("enable_pause", "0");
    return MatchPanel::Enter();
}

void GameOver::Exit() {
    EndJingle(kGameOverJingle);
    match.SetVariable("enable_pause", "1");
    MatchPanel::Exit();
}

void GameOver::Update(float dt) {
    KX::GameState::Update(dt);
    shown += dt;
    AdjustSongVolumes(kGameOverJingle);
    // No button is read while the game manager or the match has a change pending, or while a
    // nested sub-state such as the high scores is open.
    if (game_manager->states.ChangePending() || parent->substates.ChangePending() || ActiveSubState())
        return;
    // High scores opens over this panel, back returns to the title, and play goes to the try-again
    // shutter.
    if (Clicked("hiscores_click"))
        PushSubState(StateID_Highscores);
    else if (Clicked("back_click"))
        game_manager->ChangeToState(StateID_Title);
    else if (Clicked("play_click"))
        parent->substates.ChangeToState(StateID_TryAgain);
}

}  // namespace Zubrik
