// The parts of KX::RAL that meet the platform window: the OpenGL context,
// the pointer, display-mode requests, vsync, the window's start-up options
// and the read-back of a drawn frame.
#include <GL/gl.h>

#include <cstdlib>
#include <cstring>

#include "engine/render/gl_calls.h"
#include "engine/render/ral.h"
#include "engine/render/render_window.h"
#include "platform/alert.h"
#include "platform/startup_options.h"

namespace KX {

namespace {

// Releases and destroys the context, if any.
void ReleaseContext() {
    if (!RAL::glContext)
        return;
    if (RAL::render_window) {
        RAL::render_window->ReleaseCurrent();
        RAL::render_window->DestroyContext(RAL::glContext);
    }
    RAL::glContext = nullptr;
}

}  // namespace

bool RAL::IsOptionSet(const char* text) { return IsStartupOptionSet(text); }

const char* RAL::WindowOption(int index) {
    return render_window ? render_window->Option(index) : nullptr;
}

void RAL::ApplyVSync() {
    if (glContext && render_window && vsync >= 0)
        render_window->SetSwapInterval(vsync);
}

// Start-up sequence of the render layer on an open platform window. Each
// step needs the one before: the context must be current before OpenGL can
// be asked what it is, and the state is only sent to a context the user
// agreed to use.
const char* RAL::InitRAL(RenderWindow* window) {
    // 1. A context left from an earlier window is released on that window,
    // then the new window is remembered.
    ReleaseContext();
    render_window = window;
    if (!window)
        return nullptr;

    // 2. and 3. A context on the window's drawing area, made current.
    RenderWindow::Context context = window->CreateContext();
    if (!context)
        return nullptr;
    if (!window->MakeCurrent(context)) {
        window->DestroyContext(context);
        return nullptr;
    }
    glContext = context;

    // 4. A pure software rasteriser makes the game unplayable: ask first.
    // (Mesa's llvmpipe is fast enough and is not asked about.)
    const char* renderer = reinterpret_cast<const char*>(gl.GetString(GL_RENDERER));
    if (renderer && std::strstr(renderer, "softpipe")) {
        const AlertAnswer answer = ShowAlert(
            "Warning",
            "Software renderer detected.\nThe program will most likely crawl without hardware 3D "
            "support.\nDo you still want to continue?",
            AlertType_Warning, AlertMode_YesNo, AlertAnswer_Yes);
        if (answer == AlertAnswer_No) {
            ReleaseContext();
            return nullptr;
        }
    }

    // 5. The invisible pointer image.
    if (!blank_cursor)
        blank_cursor = static_cast<u8*>(std::calloc(256, 1));

    // 6. The whole render state, sent to the new context; a vsync wish made
    // for an earlier context carries over.
    ApplyVSync();
    InitialRALStates();

    // 7. What we are running on.
    return reinterpret_cast<const char*>(gl.GetString(GL_VERSION));
}

// Shutdown mirrors InitRAL: the context goes before the pointer image, and
// the window is forgotten last (it closes right after this call).
void RAL::DestroyRAL() {
    ReleaseContext();
    std::free(blank_cursor);
    blank_cursor = nullptr;
    render_window = nullptr;
}

bool RAL::ReadBackBuffer(int width, int height, u8* rgba) {
    if (!rgba || width <= 0 || height <= 0)
        return false;
    GLint old_alignment = 4;
    gl.GetIntegerv(GL_PACK_ALIGNMENT, &old_alignment);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.ReadBuffer(GL_BACK);
    gl.ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    gl.PixelStorei(GL_PACK_ALIGNMENT, old_alignment);
    return true;
}

void RAL::SwapBuffers() {
    if (glContext && render_window)
        render_window->Present();
}

void RAL::Fullscreen(bool on) {
    const int wanted = on ? 1 : 0;
    if (fullscreen == wanted)
        return;
    if (!render_window)
        return;
    if (fullscreen < 0)
        fullscreen = 0;
    if (fullscreen != wanted) {
        fullscreen = wanted;
        render_window->RequestFullscreen(&fullscreen);
    }
}

bool RAL::GetPointerPosition(int& x, int& y) {
    return render_window && render_window->IsOpen() && render_window->PointerPosition(x, y);
}

void RAL::SetMousePointerMode(int mode) {
    if (mode == mouse_pointer_mode)
        return;
    if (mode != Pointer_Reapply)
        mouse_pointer_mode = mode;
    if (render_window && render_window->IsOpen())
        render_window->ApplyPointerMode(mouse_pointer_mode);
}

}  // namespace KX
