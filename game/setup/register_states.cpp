/*
 * Builds the state registries: the game's top-level states in entry order, with the menu screens
 * as sub-states of the title, or a small test registry of coloured placeholder states.
 */
#include "game/setup/register_states.h"

#include <cstdio>

#include "engine/app/game_manager.h"
#include "engine/foundation/text_crypt.h"
#include "game/base/game_info.h"
#include "game/screens/achievements.h"
#include "game/screens/finish.h"
#include "game/screens/highscores.h"
#include "game/screens/intro.h"
#include "game/screens/level_select.h"
#include "game/match/in_game.h"
#include "game/screens/leaderboard_handler.h"
#include "game/match/match_states.h"
#include "game/screens/options.h"
#include "game/screens/placeholder_state.h"
#include "game/base/state_ids.h"
#include "game/screens/title.h"
#include "game/screens/welcome.h"

namespace Zubrik {

namespace {

// The screens the title opens over itself, each a sub-state of `title`.
void RegisterMenuScreens(KX::GameState& title) {
    title.substates.RegisterState(new Highscores(true));
    title.substates.RegisterState(new Achievements());
    title.substates.RegisterState(new LevelSelect());
    title.substates.RegisterState(new Options(false));
    title.substates.RegisterState(new Welcome());
}

}  // namespace

void RegisterStates(KX::GameManager& game_manager) {
    // The data file key is set before any state is constructed or the leaderboards are registered.
    KX::TextCrypt::key = DataFileKey();
    // The score tables exist before the leaderboards file is read.
    LeaderBoardHandler::Access()->RegisterLeaderboards(&game_manager);
    // Intro first: the first registered state is entered at start.
    game_manager.RegisterState(new Intro());
    // The title's menu screens are registered on it before the title itself goes to the manager.
    Title* title = new Title();
    RegisterMenuScreens(*title);
    game_manager.RegisterState(title);
    game_manager.RegisterState(new InGame());
    game_manager.RegisterState(new Finish());
}

void RegisterTestStates(KX::GameManager& game_manager) {
    // Red's okay leads to Green and Green's okay back to Red, so the two alternate; Blue is
    // registered in Red's own sub-states, where Red's up sub-state names it.
    PlaceholderState* red = new PlaceholderState(TestStateID_Red, 1.0f, 0.0f, 0.0f);
    red->SetOkayTarget(TestStateID_Green);
    red->SetUpSubState(TestStateID_Blue);
    red->substates.RegisterState(new PlaceholderState(TestStateID_Blue, 0.0f, 0.0f, 1.0f));
    PlaceholderState* green = new PlaceholderState(TestStateID_Green, 0.0f, 1.0f, 0.0f);
    green->SetOkayTarget(TestStateID_Red);
    // Red goes in before Green, so Red is the state entered first.
    game_manager.RegisterState(red);
    game_manager.RegisterState(green);
}

}  // namespace Zubrik
