/*
 * Sets the render layer's pointer mode: captured when hiding over full screen or an entered
 * window, otherwise visible.
 */
#include "game/base/mouse_pointer.h"

#include "engine/render/ral.h"

namespace Zubrik {

void ShowMousePointer(bool show, bool mouse_in_window) {
    using KX::RAL;
    if (!show && (RAL::IsFullscreen() || mouse_in_window))
        RAL::SetMousePointerMode(RAL::Pointer_Captured);
    else
        RAL::SetMousePointerMode(RAL::Pointer_Visible);
}

}  // namespace Zubrik
