// The sub-states of a match (Zubrik::InGame): the shutter that restarts a
// level (TryAgain), the duel's start countdown, the level-won and round
// panels and game over. The pause screen is the options' pause variant
// (game/screens/options.h).
//
// Each panel is a layout; its buttons set layout variables that the panel
// reads once per frame ("nextlevel_click", "continue_click", "quit_click",
// "play_click", "back_click", "hiscores_click"). The buttons are bound to the
// okay and cancel keys, so the keyboard and pads answer the panels too.
#pragma once

#include "engine/app/game_state.h"
#include "game/base/game_types.h"
#include "game/base/state_ids.h"

namespace KX {
class StateLayout;
}  // namespace KX

namespace Zubrik {

class InGame;

// The match's song (a music resource), played from the start of the match
// to its end, and the jingles of the level-won and game-over panels, which
// their layouts start.
constexpr const char* kMatchSong = "music_ingame";
constexpr const char* kWonJingle = "jingle_won";
constexpr const char* kGameOverJingle = "jingle_gameover";

// Volumes of the match's song and of a panel's jingle while the panel
// shows with opacity `fade` (0 hidden .. 1 shown; below 0 counts as 0,
// above 1 as 1): the jingle comes in as the panel does and the song goes.
struct SongVolumes {
    float song;
    float jingle;
};
SongVolumes CrossFadeVolumes(float fade);

// True once when a button of `layout` was pressed: the variable `name`
// reads as a number other than 0; it is then set back to "0". False without
// a layout.
bool TakeLayoutClick(KX::StateLayout* layout, const char* name);
// Sets the variable `name` to `value` in every layout of `state`.
void SetLayoutsVariable(KX::GameState& state, const char* name, const char* value);

// Common behaviour of the panels: the owning match, the time shown, the
// navigation command of this frame when the panel is the deepest state.
class MatchPanel : public KX::GameState {
public:
    MatchPanel(int id, InGame& match);
    bool Enter() override;
    // This frame's command for the panel (none unless it is the deepest
    // active state and was not entered in this frame).
    KX::SpecialCommand Command();
    // TakeLayoutClick on the panel's normal layout.
    bool Clicked(const char* name);
    // Cross-fades the match's song with `jingle` by the normal layout's
    // opacity (CrossFadeVolumes); every frame while the panel is up.
    void AdjustSongVolumes(const char* jingle);
    // The panel goes: `jingle` stops and goes back to its start, the match's
    // song is at full volume again.
    void EndJingle(const char* jingle);
    // Loads the panel's layouts, shows seat 0's score as "score" and offers
    // it to the score table of the match's difficulty.
    void LoadScorePanel(const char* enter, const char* normal, const char* exit);

    InGame& match;
    float shown = 0.0f;  // seconds since Enter

protected:
    bool fresh = false;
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
    bool Enter() override;
    void Update(float dt) override;
};

class Win1p : public MatchPanel {
public:
    explicit Win1p(InGame& match);
    bool Enter() override;
    void Update(float dt) override;
    void Exit() override;
};

class WinLose2p : public MatchPanel {
public:
    explicit WinLose2p(InGame& match);
    bool Enter() override;
    void Update(float dt) override;
    void Exit() override;
    bool decided = false;
};

class GameOver : public MatchPanel {
public:
    explicit GameOver(InGame& match);
    bool Enter() override;
    void Update(float dt) override;
    void Exit() override;
};

}  // namespace Zubrik
