// KX::RenderWindow — what the render layer needs from the window it draws on.
//
// The render layer does not know the platform window. The layer that opens
// the window (the application framework, a tool, a test) hands RAL::InitRAL
// an implementation of this interface: the OpenGL context on the window's
// drawing area, the presentation of a frame, the window's start-up options,
// display-mode requests and the pointer. engine/app/platform_render_window.h
// implements it over the platform window.
//
// Main thread only. The object must outlive its use by RAL (until
// RAL::DestroyRAL).
#pragma once

namespace KX {

class RenderWindow {
public:
    // An OpenGL context; null means none.
    using Context = void*;

    virtual ~RenderWindow() = default;

    // Creates a context on the window's drawing area without making it
    // current; null when the window is closed or the context cannot be made.
    virtual Context CreateContext() = 0;
    // Makes `context` current on the window; false on failure.
    virtual bool MakeCurrent(Context context) = 0;
    // Leaves no context current.
    virtual void ReleaseCurrent() = 0;
    // Destroys `context` (null is ignored); it must not be current.
    virtual void DestroyContext(Context context) = 0;
    // Vertical blanks between presented frames (0 off, 1 on); false when the
    // platform refuses, which is harmless.
    virtual bool SetSwapInterval(int interval) = 0;
    // Presents the frame drawn on the window.
    virtual void Present() = 0;
    // Text of start-up option `index` (RAL::WindowOptionIndex); null when
    // unset. Valid until the options change.
    virtual const char* Option(int index) const = 0;
    // Asks for a display-mode change: `*state` (0 windowed, 1 full screen)
    // is applied after the next presented frame and updated by the window;
    // `state` must stay valid for the window's life.
    virtual void RequestFullscreen(int* state) = 0;
    // True while the window is open.
    virtual bool IsOpen() const = 0;
    // Applies pointer mode `mode` (RAL::MousePointerMode, not Pointer_Reapply).
    virtual void ApplyPointerMode(int mode) = 0;
    // Where the pointer is over the drawing area, in pixels from its top
    // left corner; while it is captured, where the hidden pointer stands
    // (its motion summed, kept on the drawing area). False, (x, y)
    // unchanged, when the window cannot say.
    virtual bool PointerPosition(int& x, int& y) const {
        (void)x;
        (void)y;
        return false;
    }
};

}  // namespace KX
