/*
 * Runs the end-of-game screen: Enter hides the pointer, loads the shutter and congratulation
 * layouts and writes the score and pack flag into the normal layout. Update leaves for the title
 * on okay, on a pointer press or when the layout has finished, but never on the frame right after
 * Enter.
 */
#include "game/screens/finish.h"

#include <cstdio>

#include "engine/app/game_manager.h"
#include "engine/app/state_layout.h"
#include "game/base/mouse_pointer.h"
#include "game/base/state_ids.h"
#include "game/rules/level_sets.h"
#include "game/rules/player_data.h"
#include "game/screens/screen_layout_vars.h"

namespace Zubrik {

Finish::Finish() : KX::GameState(StateID_Finish) {}

bool Finish::Enter() {
    fresh = true;
    ShowMousePointer(false, false);
    LoadStdLayouts("layout_enter_rollo.xml", "layout_game_complete.xml", "layout_exit_rollo.xml", nullptr, nullptr);
    // The opening shutter carries no level number here.
    if (KX::StateLayout* opening = GetLayout(KX::GameStateLayout_Enter))
        opening->SetVariable("players", "0");
    char score[16];
    std::snprintf(score, sizeof(score), "%u", Players::Access()->player[0].score);
    SetNormalLayoutText(*this, "score", score);
    // After a player's pack the text congratulates on the pack, not the game.
    SetNormalLayoutText(*this, "pack", LevelSets::Access()->PackInPlay() ? "1" : "0");
    return KX::GameState::Enter();
}

void Finish::Update(float dt) {
    // Cleared here so only the first Update after Enter skips input; okay is checked before the
    // base update so it acts at once.
    const bool was_fresh = fresh;
    fresh = false;
    if (!was_fresh && input && input->GetCommand() == KX::SpecialCommand_Okay &&
        !game_manager->states.ChangePending()) {
        game_manager->ChangeToState(StateID_Title);
        return;
    }
    KX::GameState::Update(dt);
    // A change requested during the base update, or the first frame, ends the frame here.
    if (game_manager->states.ChangePending() || was_fresh)
        return;
    if (PointerPressed(input, nullptr, nullptr) || IsReallyFinished(KX::GameStateLayout_Normal))
        game_manager->ChangeToState(StateID_Title);
}

void Finish::Render() {
    ClearToScreenBackground();
    KX::GameState::Render();
}

}  // namespace Zubrik
