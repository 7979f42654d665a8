/*
 * Registers the game's states with the game manager: the start screen and the title, each with a
 * highscores sub-state of its own, the match and the finish screen. A separate function registers
 * two coloured placeholder states for tests.
 */
#include "game/register_states.h"

#include <cstdio>

#include "engine/app/game_manager.h"
#include "engine/foundation/text_crypt.h"
#include "game/game_info.h"
#include "game/highscores.h"
#include "game/in_game.h"
#include "game/leaderboard_handler.h"
#include "game/match_states.h"
#include "game/placeholder_state.h"
#include "game/start_screen.h"

namespace Zubrik {

void RegisterStates(KX::GameManager& game_manager) {
    // The text key is set before the leaderboards or any state are created.
    KX::TextCrypt::key = DataFileKey();
    // The score tables exist before the leaderboards file is read.
    LeaderBoardHandler::Access()->RegisterLeaderboards(&game_manager);
    // The start screen and the title both open the highscores.
    for (int id : {static_cast<int>(StateID_Placeholder), static_cast<int>(StateID_Title)}) {
        // Each of the two screens registers its own Highscores instance.
        StartScreen* screen = new StartScreen(id, "Zubrik");
        screen->substates.RegisterState(new Highscores());
        game_manager.RegisterState(screen);
    }
    game_manager.RegisterState(new InGame());
    game_manager.RegisterState(new StartScreen(StateID_Finish, "Every level cleared!"));
}

void RegisterTestStates(KX::GameManager& game_manager) {
    // Red and green switch to each other on okay. Red also opens blue as a sub-state on up.
    PlaceholderState* red = new PlaceholderState(StateID_TestRed, 1.0f, 0.0f, 0.0f);
    red->SetOkayTarget(StateID_TestGreen);
    red->SetUpSubState(StateID_TestBlue);
    red->substates.RegisterState(new PlaceholderState(StateID_TestBlue, 0.0f, 0.0f, 1.0f));
    PlaceholderState* green = new PlaceholderState(StateID_TestGreen, 0.0f, 1.0f, 0.0f);
    green->SetOkayTarget(StateID_TestRed);
    game_manager.RegisterState(red);
    game_manager.RegisterState(green);
}

}  // namespace Zubrik
