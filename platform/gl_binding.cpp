#include "platform/gl_binding.h"

#include <SDL2/SDL.h>

#include "platform/os4_window.h"

namespace KX {
namespace GLBinding {

Context CreateContext(OS4Window* window) {
    if (!window || !window->SystemWindow())
        return nullptr;
    // SDL makes a new context current as a side effect; the caller decides
    // when it becomes current, so the previous state is restored.
    SDL_Window* previous_window = SDL_GL_GetCurrentWindow();
    SDL_GLContext previous = SDL_GL_GetCurrentContext();
    SDL_GLContext context = SDL_GL_CreateContext(window->SystemWindow());
    if (context)
        SDL_GL_MakeCurrent(previous_window, previous);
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

}  // namespace GLBinding
}  // namespace KX
