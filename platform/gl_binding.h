// The platform's OpenGL binding: the context that the render layer creates on
// the platform window.
//
// The window is opened with an OpenGL-capable surface (legacy/compatibility
// profile, double buffer, depth buffer, no stencil or accumulation buffer).
// The render layer owns the one context: RAL::InitRAL calls CreateContext and
// MakeCurrent, RAL::DestroyRAL calls ReleaseCurrent and DestroyContext. Frames
// are presented by the window itself (OS4Window::SwapRenderBuffers); SwapBuffers
// here is the same presentation for callers that hold only the window.
// Main thread only.
#pragma once

class OS4Window;

namespace KX {
namespace GLBinding {

// An OpenGL context; null means none.
using Context = void*;

// Creates a context on the open window `window` (its drawable covers the
// whole client area). Does not make it current. In builds with the leak
// checker, every shared library loaded at that point (the OpenGL driver
// among them) is pinned in memory: the driver is otherwise unloaded when the
// display closes, and the blocks it never frees would then be reported
// against no library and could not be told apart from the program's own. Returns null when `window` is
// null or has no open system window, or when the context cannot be created.
Context CreateContext(OS4Window* window);

// In builds with the leak checker, pins every shared library loaded now (see
// CreateContext); nothing in other builds. The window calls it once its
// OpenGL window exists, because choosing the window's visual already loads
// the driver, also when no context is created afterwards.
void PinLoadedLibraries();

// Makes `context` current on `window`. False on failure or null arguments.
bool MakeCurrent(OS4Window* window, Context context);

// Leaves no context current.
void ReleaseCurrent();

// Destroys `context` (null is ignored). Precondition: it is not used any more;
// release it first when it is current.
void DestroyContext(Context context);

// Presents the frame drawn on `window` (OS4Window::PresentFrame); nothing when
// `window` is null, has no system window or no context is current.
void SwapBuffers(OS4Window* window);

// Asks for `interval` vertical blanks between presented frames (0 off, 1 on).
// False when the platform refuses (e.g. under a virtual X server); that is
// harmless, frames are then presented without waiting.
bool SetSwapInterval(int interval);

// True when a context is current on this thread.
bool HasCurrentContext();

// True when presenting a frame waits for the display's vertical blank (a
// swap interval other than 0 is in force on the current context).
bool SwapIntervalActive();

// The refresh rate of the display showing `window` in hertz; 0 when unknown
// (no window, or the display does not say).
int DisplayRefreshRate(OS4Window* window);

}  // namespace GLBinding
}  // namespace KX
