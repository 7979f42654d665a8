// Small helpers of the front screens (intro, title, finish): talking to
// their layouts' variables, reading the pointer and the controls, and the
// background they share.
#pragma once

namespace KX {
class StateLayout;
class GameState;
class Input;
}

namespace Zubrik {

// The layout variable `name` read as a boolean ("1", "y", "j", "true", ...);
// when true it is reset to "0" (a button acted on). False without a layout.
bool TakeLayoutFlag(KX::StateLayout* layout, const char* name);
// The layout variable `name` as a boolean, left as it is.
bool LayoutFlag(KX::StateLayout* layout, const char* name);
// Sets `name` to `value` in the state's normal layout (nothing without one).
void SetNormalLayoutText(KX::GameState& state, const char* name, const char* value);
// A pointer (mouse button or touch) is held down in this frame. With `x` and
// `y` (may be null) its position as viewport fractions (0..1, y downwards).
bool PointerPressed(const KX::Input* input, float* x, float* y);
// The player pressed something in this frame: a navigation command (keys,
// pad buttons and directions) or a control bound to a game action.
bool AnyControlPressed(const KX::Input* input);

// Clears the whole window (colour and depth) to the screens' navy, the
// colour the panels and the head-up display are drawn on. Needs a current
// OpenGL context.
void ClearToScreenBackground();

}  // namespace Zubrik
