/*
 * Shows the opening screen and leaves it for the title. On the first Update of a run whose match
 * options start a match, it goes straight into that match instead. Enter loads the layouts only
 * when no such start is due. Update reads the controls before the base update and ignores them on
 * the first frame after Enter.
 */
#include "game/screens/intro.h"

#include "engine/app/game_manager.h"
#include "engine/app/state_layout.h"
#include "game/base/match_options.h"
#include "game/base/mouse_pointer.h"
#include "game/base/state_ids.h"
#include "game/rules/levels.h"
#include "game/rules/player_data.h"
#include "game/screens/screen_layout_vars.h"

namespace Zubrik {

Intro::Intro() : KX::GameState(StateID_Intro) {}

bool Intro::Enter() {
    fresh = true;
    ShowMousePointer(false, false);
    // A match asked for on the command line starts at once: no show first.
    if (command_line_done || !CurrentMatchOptions().StartsMatch())
        LoadStdLayouts("layout_enter_intro.xml", "layout_intro.xml", "layout_exit_rollo.xml", nullptr, nullptr);
    return KX::GameState::Enter();
}

void Intro::Update(float dt) {
    // Read before the layouts, which take the navigation command.
    const bool control = AnyControlPressed(input);
    KX::GameState::Update(dt);
    if (game_manager->states.ChangePending())
        return;
    const MatchOptions& options = CurrentMatchOptions();
    if (!command_line_done && options.StartsMatch()) {
        command_line_done = true;
        // Any player count other than 2 plays as one. Only a one-player match takes the level,
        // using level 1 when none was given.
        const u32 players = options.players == 2 ? 2 : 1;
        Players::Access()->num_players = players;
        if (players == 1)
            Levels::Access()->SetCurrentLevel(options.play_level ? options.play_level : 1);
        game_manager->ChangeToState(StateID_InGame);
        return;
    }
    // Set on every pass, so the command-line start can happen only on the first Update of the run,
    // never on a later visit.
    command_line_done = true;
    const bool was_fresh = fresh;
    fresh = false;
    KX::StateLayout* layout = GetLayout(KX::GameStateLayout_Normal);
    const bool pressed = !was_fresh && (PointerPressed(input, nullptr, nullptr) || control);
    if (pressed || TakeLayoutFlag(layout, "exit"))
        game_manager->ChangeToState(StateID_Title);
}

void Intro::Render() {
    ClearToScreenBackground();
    KX::GameState::Render();
}

}  // namespace Zubrik
