#include "platform/alert.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/os4_window.h"

namespace KX {

namespace {

bool g_unattended = false;

// True when a message box could be shown to someone: a display server is
// named in the environment and SDL's video driver (if running) is a real one.
bool DisplayAvailable() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!x11 || !x11[0]) && (!wayland || !wayland[0]))
        return false;
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        const char* driver = SDL_GetCurrentVideoDriver();
        if (!driver || SDL_strcmp(driver, "dummy") == 0 || SDL_strcmp(driver, "offscreen") == 0)
            return false;
    }
    return true;
}

// The few libX11 calls DisplayHasOwner makes, looked up at run time so that
// the platform layer does not link libX11 itself (SDL loads it the same way).
struct X11Calls {
    void* (*open_display)(const char*) = nullptr;
    int (*close_display)(void*) = nullptr;
    int (*default_screen)(void*) = nullptr;
    unsigned long (*intern_atom)(void*, const char*, int) = nullptr;
    unsigned long (*get_selection_owner)(void*, unsigned long) = nullptr;
};

bool LoadX11(void* library, X11Calls& calls) {
    calls.open_display = reinterpret_cast<void* (*)(const char*)>(dlsym(library, "XOpenDisplay"));
    calls.close_display = reinterpret_cast<int (*)(void*)>(dlsym(library, "XCloseDisplay"));
    calls.default_screen = reinterpret_cast<int (*)(void*)>(dlsym(library, "XDefaultScreen"));
    calls.intern_atom = reinterpret_cast<unsigned long (*)(void*, const char*, int)>(dlsym(library, "XInternAtom"));
    calls.get_selection_owner =
        reinterpret_cast<unsigned long (*)(void*, unsigned long)>(dlsym(library, "XGetSelectionOwner"));
    return calls.open_display && calls.close_display && calls.default_screen && calls.intern_atom &&
           calls.get_selection_owner;
}

// The answer nobody gave, with the message on standard error so that it is
// not lost.
AlertAnswer AnswerWithoutUser(const char* title, const char* text, AlertMode mode, AlertAnswer default_answer) {
    const AlertAnswer answer = mode == AlertMode_Okay ? AlertAnswer_Yes : default_answer;
    std::fprintf(stderr, "%s: %s [%s]\n", title, text,
                 mode == AlertMode_YesNo ? (answer == AlertAnswer_Yes ? "Yes" : "No") : "Okay");
    return answer;
}

}  // namespace

void SetUnattended(bool unattended) { g_unattended = unattended; }

bool IsUnattended() { return g_unattended; }

bool IsUnattendedRun(const RunFacts& facts) {
    return facts.script || facts.counted_frames || facts.fixed_step || facts.bot || facts.recording ||
           !facts.display_has_owner;
}

bool DisplayHasOwner() {
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (wayland && wayland[0])
        return true;
    const char* x11 = std::getenv("DISPLAY");
    if (!x11 || !x11[0])
        return false;
    // Stays loaded for the rest of the run, as SDL keeps it: the leak checker
    // can then still name the library in its reports.
    void* library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE);
    if (!library)
        return true;
    X11Calls x;
    bool owned = true;
    if (LoadX11(library, x)) {
        if (void* display = x.open_display(nullptr)) {
            const std::string selection = "WM_S" + std::to_string(x.default_screen(display));
            const unsigned long atom = x.intern_atom(display, selection.c_str(), 0);
            owned = atom != 0 && x.get_selection_owner(display, atom) != 0;
            x.close_display(display);
        } else {
            owned = false;  // no X server answers: nobody to ask
        }
    }
    return owned;
}

AlertAnswer ShowAlert(const char* title, const char* text, AlertType, AlertMode mode,
                      AlertAnswer default_answer) {
    if (!title)
        title = "";
    if (!text)
        text = "";
    if (g_unattended || !DisplayAvailable())
        return AnswerWithoutUser(title, text, mode, default_answer);

    // Button ids are the answers; Return and Escape pick Yes/Okay and No.
    const SDL_MessageBoxButtonData yes_no[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, AlertAnswer_Yes, "Yes"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, AlertAnswer_No, "No"},
    };
    const SDL_MessageBoxButtonData okay[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
         AlertAnswer_Yes, "Okay"},
    };
    SDL_MessageBoxData box = {};
    box.flags = SDL_MESSAGEBOX_INFORMATION;
    box.window = os4_window ? os4_window->SystemWindow() : nullptr;
    box.title = title;
    box.message = text;
    box.numbuttons = mode == AlertMode_YesNo ? 2 : 1;
    box.buttons = mode == AlertMode_YesNo ? yes_no : okay;

    int pressed = -1;
    if (SDL_ShowMessageBox(&box, &pressed) != 0)
        return AnswerWithoutUser(title, text, mode, default_answer);
    if (mode == AlertMode_YesNo)
        return pressed == AlertAnswer_Yes ? AlertAnswer_Yes
               : pressed == AlertAnswer_No ? AlertAnswer_No
                                           : default_answer;
    return mode == AlertMode_Okay ? AlertAnswer_Yes : default_answer;
}

}  // namespace KX
