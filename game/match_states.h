// The sub-states of a match (Zubrik::InGame): the shutter that restarts a
// level (TryAgain), the duel's start countdown, the level-won and round
// panels, game over, and the pause screen.
//
// Each panel shows its layout when the layout system provides one; without
// it, InGame draws a plain text panel and the panels answer the navigation
// command: okay continues (next level, next round, try again, resume), cancel
// leaves the match for the title screen (or resumes from pause).
#pragma once

#include "engine/app/game_state.h"
#include "game/game_types.h"

namespace Zubrik {

class InGame;

enum MatchStateID : int {
    StateID_Title = 1,
    StateID_Pause = 2,
    StateID_GameOver = 5,
    StateID_TryAgain = 6,
    StateID_InGame = 7,
    StateID_Countdown = 10,
    StateID_WinLose2p = 11,
    StateID_Win1p = 12,
    StateID_Finish = 14,
};

// Common behaviour of the panels: the owning match, the time shown, the
// navigation command of this frame when the panel is the deepest state.
class MatchPanel : public KX::GameState {
public:
    MatchPanel(int id, InGame& match);
    bool Enter() override;
    // This frame's command for the panel (none unless it is the deepest
    // active state and was not entered in this frame).
    KX::SpecialCommand Command();
    // A line of text describing the panel (drawn without a layout).
    virtual const char* PanelText() const { return ""; }

    InGame& match;
    float shown = 0.0f;  // seconds since Enter

protected:
    bool fresh = false;
};

class PauseScreen : public MatchPanel {
public:
    explicit PauseScreen(InGame& match);
    void Update(float dt) override;
    const char* PanelText() const override { return "Paused  -  Space: resume   Esc: resume"; }
};

class TryAgain : public MatchPanel {
public:
    explicit TryAgain(InGame& match);
    bool Enter() override;
    void Update(float dt) override;
    bool WantsToChangeStateTo(int id) override { return id < 0 || id == StateID_Countdown; }
};

class Countdown : public MatchPanel {
public:
    explicit Countdown(InGame& match);
    void Update(float dt) override;
    const char* PanelText() const override;
    mutable char text[16] = {0};
};

class Win1p : public MatchPanel {
public:
    explicit Win1p(InGame& match);
    bool Enter() override;
    void Update(float dt) override;
    const char* PanelText() const override { return "Level cleared!  -  Space: next level"; }
};

class WinLose2p : public MatchPanel {
public:
    explicit WinLose2p(InGame& match);
    bool Enter() override;
    void Update(float dt) override;
    void Exit() override;
    const char* PanelText() const override;
    mutable char text[96] = {0};
    bool decided = false;
};

class GameOver : public MatchPanel {
public:
    explicit GameOver(InGame& match);
    bool Enter() override;
    void Update(float dt) override;
    const char* PanelText() const override { return "Game over  -  Space: try again   Cursor Up: highscores   Esc: quit"; }
};

}  // namespace Zubrik
