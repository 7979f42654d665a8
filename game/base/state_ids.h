// The ids of the game's states: top-level screens, the match's sub-states
// and the sub-states the screens open. An id is unique within the registry
// it is registered in; the same table serves every registry so that a state
// is known by one number everywhere (layouts, scripts, tests).
#pragma once

namespace Zubrik {

enum StateID : int {
    StateID_Intro = 0,         // start-up screen
    StateID_Title = 1,         // main menu
    StateID_Pause = 2,         // options; over the match, its pause variant
    StateID_Options = 2,       // the same state seen from the menu
    StateID_Highscores = 3,    // sub-state of the title and of game over
    StateID_Achievements = 4,  // sub-state of the title
    StateID_GameOver = 5,      // match panel
    StateID_TryAgain = 6,      // match shutter that (re)starts a level
    StateID_InGame = 7,        // the match
    StateID_Welcome = 8,       // first title visit of a run
    StateID_Login = 9,         // online-score name and e-mail
    StateID_Countdown = 10,    // the duel's start countdown
    StateID_WinLose2p = 11,    // duel round panel
    StateID_Win1p = 12,        // one-player level-won panel
    StateID_LevelSelect = 13,  // one-player level choice
    StateID_Finish = 14,       // every level cleared
    StateID_Controls = 15,     // the controls and their key configuration; sub-state of options
};

// The small state tree of the test registry (--test-states); it never
// shares a registry with the game's states.
enum TestStateID : int {
    TestStateID_Red = 1,     // okay -> Green, up -> sub-state Blue
    TestStateID_Green = 2,   // okay -> Red
    TestStateID_Blue = 11,   // sub-state of Red; cancel closes it
};

}  // namespace Zubrik
