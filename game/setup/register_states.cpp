#include "game/setup/register_states.h"

#include <cstdio>

#include "engine/app/game_manager.h"
#include "engine/foundation/text_crypt.h"
#include "game/base/game_info.h"
#include "game/screens/highscores.h"
#include "game/match/in_game.h"
#include "game/screens/leaderboard_handler.h"
#include "game/match/match_states.h"
#include "game/screens/options.h"
#include "game/screens/placeholder_state.h"
#include "game/screens/start_screen.h"
#include "game/base/state_ids.h"
#include "game/screens/welcome.h"

namespace Zubrik {

namespace {

// The screens the title opens over itself, each a sub-state of `title`.
void RegisterMenuScreens(KX::GameState& title) {
    title.substates.RegisterState(new Highscores(true));
    title.substates.RegisterState(new Options(false));
    title.substates.RegisterState(new Welcome());
}

}  // namespace

void RegisterStates(KX::GameManager& game_manager) {
    KX::TextCrypt::key = DataFileKey();
    // The score tables exist before the leaderboards file is read.
    LeaderBoardHandler::Access()->RegisterLeaderboards(&game_manager);
    // The start screen and the title both open the screens of the menu.
    for (int id : {static_cast<int>(StateID_Intro), static_cast<int>(StateID_Title)}) {
        StartScreen* screen = new StartScreen(id, "Zubrik");
        RegisterMenuScreens(*screen);
        game_manager.RegisterState(screen);
    }
    game_manager.RegisterState(new InGame());
    game_manager.RegisterState(new StartScreen(StateID_Finish, "Every level cleared!"));
}

void RegisterTestStates(KX::GameManager& game_manager) {
    PlaceholderState* red = new PlaceholderState(TestStateID_Red, 1.0f, 0.0f, 0.0f);
    red->SetOkayTarget(TestStateID_Green);
    red->SetUpSubState(TestStateID_Blue);
    red->substates.RegisterState(new PlaceholderState(TestStateID_Blue, 0.0f, 0.0f, 1.0f));
    PlaceholderState* green = new PlaceholderState(TestStateID_Green, 0.0f, 1.0f, 0.0f);
    green->SetOkayTarget(TestStateID_Red);
    game_manager.RegisterState(red);
    game_manager.RegisterState(green);
}

}  // namespace Zubrik
