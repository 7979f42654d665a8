#include "platform/gl_binding.h"

#include <SDL2/SDL.h>

#if defined(__SANITIZE_ADDRESS__)
#define KX_LEAK_CHECKED_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KX_LEAK_CHECKED_BUILD 1
#endif
#endif

#if defined(KX_LEAK_CHECKED_BUILD)
#include <dlfcn.h>
#include <link.h>
#endif

#include "platform/os4_window.h"

namespace KX {
namespace GLBinding {

#if defined(KX_LEAK_CHECKED_BUILD)
// Takes a never-released, no-delete reference on every loaded shared library,
// so that none is unloaded before the leak checker runs at exit and every
// frame of a leak report names its library (the suppression list matches
// driver leaks by library name; the program's own leaks stay reported).
void PinLoadedLibraries() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) -> int {
            if (info->dlpi_name && info->dlpi_name[0])
                dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}
#else
void PinLoadedLibraries() {}
#endif

Context CreateContext(OS4Window* window) {
    if (!window || !window->SystemWindow())
        return nullptr;
    // SDL makes a new context current as a side effect; the caller decides
    // when it becomes current, so the previous state is restored.
    SDL_Window* previous_window = SDL_GL_GetCurrentWindow();
    SDL_GLContext previous = SDL_GL_GetCurrentContext();
    SDL_GLContext context = SDL_GL_CreateContext(window->SystemWindow());
    if (context) {
        SDL_GL_MakeCurrent(previous_window, previous);
        PinLoadedLibraries();
    }
    return context;
}

bool MakeCurrent(OS4Window* window, Context context) {
    if (!window || !window->SystemWindow() || !context)
        return false;
    return SDL_GL_MakeCurrent(window->SystemWindow(), context) == 0;
}

void ReleaseCurrent() {
    if (SDL_GL_GetCurrentContext())
        SDL_GL_MakeCurrent(SDL_GL_GetCurrentWindow(), nullptr);
}

void DestroyContext(Context context) {
    if (context)
        SDL_GL_DeleteContext(context);
}

void SwapBuffers(OS4Window* window) {
    if (window)
        window->PresentFrame();
}

bool SetSwapInterval(int interval) {
    if (!SDL_GL_GetCurrentContext())
        return false;
    return SDL_GL_SetSwapInterval(interval) == 0;
}

bool HasCurrentContext() { return SDL_GL_GetCurrentContext() != nullptr; }

bool SwapIntervalActive() {
    return SDL_GL_GetCurrentContext() != nullptr && SDL_GL_GetSwapInterval() != 0;
}

int DisplayRefreshRate(OS4Window* window) {
    if (!window || !window->SystemWindow())
        return 0;
    const int display = SDL_GetWindowDisplayIndex(window->SystemWindow());
    SDL_DisplayMode mode;
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0)
        return 0;
    return mode.refresh_rate > 0 ? mode.refresh_rate : 0;
}

}  // namespace GLBinding
}  // namespace KX
