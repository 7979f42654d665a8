/*
 * Helpers the front screens call each frame. They reach a layout's variables only through a
 * dynamic_cast to KX::Layout, so any other StateLayout has no variables for them. They also read
 * the pointer and control state from KX::Input and clear the window to the shared background. None
 * of them keeps state; only TakeLayoutFlag changes the variable it reads.
 */
#include "game/screens/screen_layout_vars.h"

#include "engine/app/game_state.h"
#include "engine/app/input.h"
#include "engine/foundation/settings.h"
#include "engine/layout/layout.h"
#include "engine/render/ral.h"

namespace Zubrik {

namespace {

// The screens' navy, #000818, as red, green, blue (0..1).
constexpr float kBackground[3] = {0.0f, 0x08 / 255.0f, 0x18 / 255.0f};

// Shared lookup behind LayoutFlag and TakeLayoutFlag: null for a null layout or for one that is
// not a KX::Layout.
KX::Layout_Variable* Variable(KX::StateLayout* layout, const char* name) {
    KX::Layout* l = dynamic_cast<KX::Layout*>(layout);
    return l ? l->FindVariable(name) : nullptr;
}

}  // namespace

bool LayoutFlag(KX::StateLayout* layout, const char* name) {
    const KX::Layout_Variable* v = Variable(layout, name);
    return v && KX::SettingToBool(v->text.c_str());
}

bool TakeLayoutFlag(KX::StateLayout* layout, const char* name) {
    KX::Layout_Variable* v = Variable(layout, name);
    if (!v || !KX::SettingToBool(v->text.c_str()))
        return false;
    // Writing "0" makes the press count once: the next call returns false until the layout sets
    // the flag again.
    v->text = "0";
    return true;
}

void SetNormalLayoutText(KX::GameState& state, const char* name, const char* value) {
    if (KX::StateLayout* layout = state.GetLayout(KX::GameStateLayout_Normal))
        layout->SetVariable(name, value);
}

bool PointerPressed(const KX::Input* input, float* x, float* y) {
    if (!input)
        return false;
    for (unsigned i = 0; i < input->TouchSlots(); ++i) {
        const KX::TouchHandler& touch = input->Touch(i);
        // Slots are scanned in index order, so with two touches held the lower slot's position is
        // the one reported; a phase at or below TouchPhase_Relative does not count as held.
        if (touch.phase > KX::TouchPhase_Relative) {
            if (x)
                *x = touch.x;
            if (y)
                *y = touch.y;
            return true;
        }
    }
    return false;
}

bool AnyControlPressed(const KX::Input* input) {
    if (!input)
        return false;
    if (input->GetCommand() != KX::SpecialCommand_None)
        return true;
    for (unsigned i = 0; i < input->TriggerCount(); ++i)
        if (input->TriggerAt(i)->triggered)
            return true;
    return false;
}

void ClearToScreenBackground() {
    // The clear honours the scissor test, which a layout may have left on.
    KX::RAL::DisableRenderFlag(KX::RAL::RenderFlag_ScissorTest);
    // Applies the disabled scissor flag before clearing, so the clear reaches the whole window and
    // not just the last scissor box.
    KX::RAL::ApplyCurrentStates();
    KX::RAL::ClearColor4f(kBackground[0], kBackground[1], kBackground[2], 1.0f);
    KX::RAL::Clear(KX::RAL::Clear_Color | KX::RAL::Clear_Depth);
}

}  // namespace Zubrik
