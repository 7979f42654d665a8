/*
 * A text menu state. Enter takes a reference on the default font and logs the configured player
 * in; Exit drops that reference. Update either starts a match automatically from the match options
 * or maps the frame's navigation command to a match, a sub-state or quitting. Render draws the
 * choices centred over a plain clear before the base draws its sub-states. The static auto_started
 * flag is shared by every StartScreen, so the automatic start happens once per process even when
 * this class stands in for several states.
 */
#include "game/screens/start_screen.h"

#include "engine/app/game_manager.h"
#include "engine/foundation/hash.h"
#include "engine/foundation/settings.h"
#include "engine/online/leaderboards.h"
#include "engine/render/font.h"
#include "engine/render/ral.h"
#include "engine/resources/resources.h"
#include "game/screens/highscores.h"
#include "game/screens/leaderboard_handler.h"
#include "game/rules/levels.h"
#include "game/base/match_options.h"
#include "game/base/mouse_pointer.h"
#include "game/base/state_ids.h"
#include "game/rules/player_data.h"
#include "game/screens/welcome.h"

namespace Zubrik {

using KX::RAL;

// Static, so it covers every instance: after the first automatic start, coming back to any start
// screen shows the menu instead of starting again.
bool StartScreen::auto_started = false;

StartScreen::StartScreen(int state_id, const char* text) : KX::GameState(state_id), headline(text) {}

bool StartScreen::Enter() {
    fresh = true;
    // Taken on each Enter and released in Exit, so repeated visits stay balanced; without the
    // font, Render only clears.
    font = KX::Resources::Access()->ActivateAs<KX::Font>(KX::GenerateHashFromString("default"));
    if (font)
        font->AddRef();
    ShowMousePointer(true, false);
    // Until the menus exist this screen stands in for the welcome and login
    // screens: a player named in the settings is logged in to the score
    // service (the same login again sends nothing).
    KX::Settings* store = KX::Settings::Access();
    // Both the player name and the score mail must be set; if either is empty, the login is
    // skipped.
    if (!store->Get(g_username_setting).IsEmpty() && !store->Get(KX::g_online_score_mail).IsEmpty())
        LeaderBoardHandler::Access()->UpdateLoginStatusBySettings(store);
    return KX::GameState::Enter();
}

void StartScreen::Exit() {
    if (font)
        font->Release();
    font = nullptr;
    KX::GameState::Exit();
}

void StartScreen::StartMatch(u32 players, u32 level) {
    Players::Access()->num_players = players;
    // Only a one-player match sets a level; a duel keeps whatever level Levels currently holds.
    if (players == 1)
        Levels::Access()->SetCurrentLevel(level);
    game_manager->ChangeToState(StateID_InGame);
}

void StartScreen::Update(float dt) {
    KX::GameState::Update(dt);
    const MatchOptions& options = CurrentMatchOptions();
    if (!auto_started && options.StartsMatch()) {
        auto_started = true;
        // Any player count other than 2 becomes 1, and a play_level of 0 means level 1.
        StartMatch(options.players == 2 ? 2 : 1, options.play_level ? options.play_level : 1);
        return;
    }
    // The first update after Enter is skipped, so the command that brought the game here does not
    // also act on this screen.
    const bool was_fresh = fresh;
    fresh = false;
    // Also waits while a state change is pending or a sub-state is open, so only one screen reacts
    // to a command.
    if (!input || was_fresh || game_manager->states.ChangePending() || GetCurrentSubStateDeep())
        return;
    // The first visit of a run welcomes the player.
    if (substates.FindState(StateID_Welcome) && Welcome::TakePending()) {
        PushSubState(StateID_Welcome);
        return;
    }
    switch (input->GetCommand()) {
    case KX::SpecialCommand_Okay:
        StartMatch(1, 1);
        break;
    case KX::SpecialCommand_Up:
        StartMatch(2, 1);
        break;
    case KX::SpecialCommand_Down:
        if (substates.FindState(StateID_Highscores))
            PushSubState(StateID_Highscores);
        break;
    case KX::SpecialCommand_Right:
        if (substates.FindState(StateID_Options))
            PushSubState(StateID_Options);
        break;
    case KX::SpecialCommand_Cancel:
        game_manager->Exit(false);
        break;
    default:
        break;
    }
}

void StartScreen::Render() {
    RAL::ClearColor4f(0.05f, 0.08f, 0.2f, 1.0f);
    RAL::Clear(RAL::Clear_Color);
    if (font) {
        // Uses 1024 x 768 while the display size is unknown. s scales sizes laid out for 768
        // pixels of height; for example, at 1080 pixels high s is 1.40625.
        const float w = static_cast<float>(game_manager->display_width > 0 ? game_manager->display_width : 1024);
        const float h = static_cast<float>(game_manager->display_height > 0 ? game_manager->display_height : 768);
        const float s = h / 768.0f;
        RAL::MatrixMode(RAL::Matrix_Projection);
        RAL::PushMatrix();
        RAL::LoadIdentity();
        RAL::Ortho(0, w, h, 0, -1, 1);
        RAL::MatrixMode(RAL::Matrix_ModelView);
        RAL::PushMatrix();
        RAL::LoadIdentity();
        RAL::BlendFunc(RAL::Blend_SrcAlpha, RAL::Blend_OneMinusSrcAlpha);
        const char* lines[6] = {headline, "Space: play from level 1", "Cursor Up: two-player duel",
                                "Cursor Down: highscores", "Cursor Right: options", "Esc: quit"};
        // Without highscores only four lines are drawn, and lines[3] becomes "Esc: quit". This
        // drops both the highscores and the options lines.
        const int count = substates.FindState(StateID_Highscores) ? 6 : 4;
        if (count == 4)
            lines[3] = lines[5];
        for (int i = 0; i < count; ++i) {
            font->scale = (i == 0 ? 1.6f : 0.8f) * s;
            float width = 0.0f;
            // The first call, with true and the width out-parameter, fills width so the line can
            // be centred; the second call draws it.
            font->Text(lines[i], -1.0f, true, &width, -1.0f);
            font->position.x = (w - width) * 0.5f;
            font->position.y = h * 0.3f + i * 60.0f * s + (i ? 40.0f * s : 0.0f);
            font->Text(lines[i], -1.0f, false, nullptr, -1.0f);
        }
        // The scale stays on the font object between draws, so it is put back to 1 here.
        font->scale = 1.0f;
        RAL::DisableRenderFlag(RAL::RenderFlag_Blend);
        // Pops in the reverse order of the pushes and leaves modelview as the current matrix mode.
        RAL::PopMatrix();
        RAL::MatrixMode(RAL::Matrix_Projection);
        RAL::PopMatrix();
        RAL::MatrixMode(RAL::Matrix_ModelView);
    }
    KX::GameState::Render();
}

}  // namespace Zubrik
