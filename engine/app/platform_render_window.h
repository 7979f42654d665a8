// KX::PlatformRenderWindow — the render layer's view (KX::RenderWindow) of
// a platform window: its OpenGL context through the platform's binding, its
// presentation, options, display-mode requests and pointer.
//
// The window must outlive this object. Main thread only.
#pragma once

#include "engine/render/render_window.h"

class OS4Window;

namespace KX {

class PlatformRenderWindow final : public RenderWindow {
public:
    explicit PlatformRenderWindow(OS4Window& window) : window(window) {}

    Context CreateContext() override;
    bool MakeCurrent(Context context) override;
    void ReleaseCurrent() override;
    void DestroyContext(Context context) override;
    bool SetSwapInterval(int interval) override;
    void Present() override;
    const char* Option(int index) const override;
    void RequestFullscreen(int* state) override;
    bool IsOpen() const override;
    void ApplyPointerMode(int mode) override;
    bool PointerPosition(int& x, int& y) const override;

    // The platform window shown through this view.
    OS4Window& Window() const { return window; }

private:
    OS4Window& window;
};

}  // namespace KX
