// Zubrik::Controls — how the game is played and the key configuration
// (state id 15, a sub-state of the options): the keys of both players as
// they are bound now, the mouse and the pads, and the pause; buttons start
// the key-configuration dialog for the keyboard or for the pads
// ("layout_controls.xml").
//
// The screen writes "bind0".."bind9" (the display texts of the keyboard
// triggers "input_1p_left" .. "input_2p_laser", in that order) and
// "bindpad0".."bindpad4" (pad 1's left, right, up, down, fire) in every
// frame, so a binding shows as soon as it is made. Buttons:
// "configure_click" (the keyboard's triggers, groups [0, 2)),
// "configure_pad_click" (the pads', groups [2, 6)) and "back_click". A pass
// over the keyboard never clears a pad's binding and the other way round.
#pragma once

#include "engine/app/game_state.h"

namespace KX {
class Input;
class StateLayout;
}  // namespace KX

namespace Zubrik {

// The trigger groups of the key configuration: the keyboard's are [0, 2)
// (players one and two), the pads' [2, 6) (pads 1 to 4).
constexpr unsigned kKeyboardGroupBegin = 0;
constexpr unsigned kKeyboardGroupEnd = 2;
constexpr unsigned kPadGroupBegin = 2;
constexpr unsigned kPadGroupEnd = 6;

// Writes the bindings' display texts into `layout` as described above; a
// trigger without a binding shows "-". Nothing without a layout or input.
void ShowBindings(const KX::Input* input, KX::StateLayout* layout);

class Controls : public KX::GameState {
public:
    Controls();
    bool Enter() override;
    void Update(float dt) override;
};

}  // namespace Zubrik
