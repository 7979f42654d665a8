// Zubrik::HudButtonAt — the pointer over the buttons of the match's head-up
// display.
//
// While the mouse steers the paddle its pointer is hidden and captured, and a
// click launches the ball or fires. The HUD's own buttons (pause) must still
// answer the pointer: over one of them the match shows the pointer again,
// released from the capture, so the click goes to the button alone; off them
// the pointer is captured again. The window keeps a position for the
// captured pointer (RAL::GetPointerPosition), so it can reach the buttons.
#pragma once

namespace KX {
class Layout;
}

namespace Zubrik {

// True when window pixel (x, y), counted from the top left, lies on a
// visible item of `hud` that takes clicks (the topmost item there decides,
// as for a click), with the frame's viewport (KX::viewport) as a click is
// mapped. False when `hud` plays no animation.
bool HudButtonAt(KX::Layout& hud, int x, int y);

}  // namespace Zubrik
