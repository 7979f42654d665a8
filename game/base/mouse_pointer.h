// The system pointer over the game's screens.
#pragma once

namespace Zubrik {

// Hides the system pointer (captured, so that its motion steers) when
// `show` is false and either the display is full-screen or
// `mouse_in_window` is set; shows it otherwise. Needs the render layer.
void ShowMousePointer(bool show, bool mouse_in_window);

}  // namespace Zubrik
