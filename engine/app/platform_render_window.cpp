/*
 * Forwards each render-window request to the wrapped platform window: context creation, binding,
 * swap interval and buffer swaps go through the platform's OpenGL binding, while options,
 * fullscreen requests, open state and pointer mode go to the window.
 */
#include "engine/app/platform_render_window.h"

#include "platform/gl_binding.h"
#include "platform/os4_window.h"

namespace KX {

RenderWindow::Context PlatformRenderWindow::CreateContext() { return GLBinding::CreateContext(&window); }

bool PlatformRenderWindow::MakeCurrent(Context context) { return GLBinding::MakeCurrent(&window, context); }

void PlatformRenderWindow::ReleaseCurrent() { GLBinding::ReleaseCurrent(); }

void PlatformRenderWindow::DestroyContext(Context context) { GLBinding::DestroyContext(context); }

bool PlatformRenderWindow::SetSwapInterval(int interval) { return GLBinding::SetSwapInterval(interval); }

void PlatformRenderWindow::Present() { GLBinding::SwapBuffers(&window); }

const char* PlatformRenderWindow::Option(int index) const { return window.Option(index); }

void PlatformRenderWindow::RequestFullscreen(int* state) { window.RequestFullscreen(state); }

bool PlatformRenderWindow::IsOpen() const { return window.IsOpen(); }

void PlatformRenderWindow::ApplyPointerMode(int mode) { window.ApplyPointerMode(mode); }

bool PlatformRenderWindow::PointerPosition(int& x, int& y) const {
    // Without a native window there is no pointer to read, so x and y stay untouched and false is
    // returned.
    if (!window.window)
        return false;
    x = window.pointer_x;
    y = window.pointer_y;
    return true;
}

}  // namespace KX
