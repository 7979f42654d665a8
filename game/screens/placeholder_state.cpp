#include "game/screens/placeholder_state.h"

#include "engine/app/game_manager.h"
#include "engine/render/ral.h"

namespace Zubrik {

PlaceholderState::PlaceholderState(int state_id, float r, float g, float b)
    : KX::GameState(state_id), red(r), green(g), blue(b) {}

bool PlaceholderState::Enter() {
    just_entered = true;
    return KX::GameState::Enter();
}

void PlaceholderState::Update(float dt) {
    KX::GameState::Update(dt);
    // A state entered in this frame runs its first update after the command
    // that may have brought it here; that command is not meant for it.
    bool fresh = just_entered;
    just_entered = false;
    // Only the deepest active state answers, so a command acts once.
    if (!input || fresh || GetCurrentSubStateDeep())
        return;
    switch (input->GetCommand()) {
    case KX::SpecialCommand_Cancel:
        if (parent)
            parent->substates.ChangeToState(-1);
        else
            game_manager->Exit(false);
        break;
    case KX::SpecialCommand_Okay:
        if (okay_target >= 0 && !parent)
            game_manager->ChangeToState(okay_target);
        break;
    case KX::SpecialCommand_Up:
        if (up_substate >= 0)
            PushSubState(up_substate);
        break;
    default:
        break;
    }
}

void PlaceholderState::Render() {
    KX::RAL::ClearColor4f(red, green, blue, 1.0f);
    KX::RAL::Clear(KX::RAL::Clear_Color);
    KX::GameState::Render();
}

}  // namespace Zubrik
