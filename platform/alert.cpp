#include "platform/alert.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>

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

AlertAnswer AnswerWithoutUser(AlertMode mode, AlertAnswer default_answer) {
    return mode == AlertMode_Okay ? AlertAnswer_Yes : default_answer;
}

}  // namespace

void SetUnattended(bool unattended) { g_unattended = unattended; }

bool IsUnattended() { return g_unattended; }

AlertAnswer ShowAlert(const char* title, const char* text, AlertType, AlertMode mode,
                      AlertAnswer default_answer) {
    if (!title)
        title = "";
    if (!text)
        text = "";
    if (g_unattended || !DisplayAvailable()) {
        AlertAnswer answer = AnswerWithoutUser(mode, default_answer);
        std::fprintf(stderr, "%s: %s [%s]\n", title, text,
                     mode == AlertMode_YesNo ? (answer == AlertAnswer_Yes ? "Yes" : "No") : "Okay");
        return answer;
    }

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
        return AnswerWithoutUser(mode, default_answer);
    if (mode == AlertMode_YesNo)
        return pressed == AlertAnswer_Yes ? AlertAnswer_Yes
               : pressed == AlertAnswer_No ? AlertAnswer_No
                                           : default_answer;
    return mode == AlertMode_Okay ? AlertAnswer_Yes : default_answer;
}

}  // namespace KX
