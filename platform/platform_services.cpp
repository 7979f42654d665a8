// Opening and closing the platform services, as one sequence.
//
// InitApp opens, in this order:
//   1. Termination signals: SIGINT, SIGTERM and SIGHUP (the terminal that
//      started the game was closed) only set a flag. SDL is told
//      not to install its own handlers, so there is exactly one meaning for
//      them (a close request seen by the window at its next HandleEvents) and
//      the main loop still saves the settings on the way out.
//   2. The event queue (SDL_INIT_EVENTS): everything else posts into it.
//   3. Video (SDL_INIT_VIDEO): the display. Without it the program cannot
//      run, so InitApp fails here; SDL's invisible fallback drivers count as
//      no display unless SDL_VIDEODRIVER names them.
//   4. Game controllers (SDL_INIT_GAMECONTROLLER, which brings the joystick
//      subsystem): optional; without it the program runs without game pads.
//      It comes after video because controller hot-plug events are delivered
//      through the event queue that video pumps.
//   5. The screen-saver preference hook: needs video to act on.
// UnInitApp closes exactly what was opened, in reverse order.
#include "platform/platform_services.h"

#include <SDL2/SDL.h>

#include <csignal>
#include <cstdio>

#include "engine/foundation/services.h"

namespace KX {

namespace {

volatile std::sig_atomic_t g_termination_requested = 0;

// What InitApp opened (for a reverse UnInitApp after a partial start).
struct OpenedServices {
    bool signals = false;
    bool events = false;
    bool video = false;
    bool controllers = false;
    bool screen_saver_hook = false;
    struct sigaction old_int = {};
    struct sigaction old_term = {};
    struct sigaction old_hup = {};
};
OpenedServices g_opened;

extern "C" void OnTerminationSignal(int) { g_termination_requested = 1; }

// SDL falls back to drivers that show nothing ("offscreen", "dummy") when no
// display server answers. A player would then get an invisible game, so they
// only count when asked for by name through SDL_VIDEODRIVER.
bool UsableVideoDriver() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver)
        return false;
    const bool invisible = SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0;
    const char* requested = SDL_getenv("SDL_VIDEODRIVER");
    return !invisible || (requested && SDL_strcasecmp(requested, driver) == 0);
}

void ApplyScreenSaver(bool enabled) {
    if (enabled)
        SDL_EnableScreenSaver();
    else
        SDL_DisableScreenSaver();
}

}  // namespace

bool InitApp(const char* program) {
    if (!program)
        program = "zubrik";
    // 1. Termination signals.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    struct sigaction action = {};
    action.sa_handler = OnTerminationSignal;
    // Interrupted system calls resume: a blocking read elsewhere in the
    // program must not fail because the user asked to quit.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &g_opened.old_int);
    sigaction(SIGTERM, &action, &g_opened.old_term);
    sigaction(SIGHUP, &action, &g_opened.old_hup);
    g_opened.signals = true;

    // 2. Event queue.
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "%s: cannot start the event queue: %s\n", program, SDL_GetError());
        return false;
    }
    g_opened.events = true;

    // 3. Video.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "%s: cannot open the display: %s\n", program, SDL_GetError());
        return false;
    }
    g_opened.video = true;
    if (!UsableVideoDriver()) {
        std::fprintf(stderr,
                     "%s: cannot open the display: no display server found "
                     "(set DISPLAY, or SDL_VIDEODRIVER to run without one)\n",
                     program);
        return false;
    }

    // 4. Game controllers (optional).
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0)
        g_opened.controllers = true;
    else
        std::fprintf(stderr, "%s: game pads unavailable: %s\n", program, SDL_GetError());

    // 5. Screen-saver preference.
    ApplyScreenSaver(IsScreenSaverEnabled());
    SetScreenSaverHook(ApplyScreenSaver);
    g_opened.screen_saver_hook = true;
    return true;
}

void UnInitApp() {
    if (g_opened.screen_saver_hook) {
        SetScreenSaverHook(nullptr);
        g_opened.screen_saver_hook = false;
    }
    if (g_opened.controllers) {
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        g_opened.controllers = false;
    }
    if (g_opened.video) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        g_opened.video = false;
    }
    if (g_opened.events) {
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
        g_opened.events = false;
    }
    // SDL_Quit releases what the subsystems share (hints, logging state) once
    // none of them is running any more.
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0)
        SDL_Quit();
    if (g_opened.signals) {
        sigaction(SIGHUP, &g_opened.old_hup, nullptr);
        sigaction(SIGTERM, &g_opened.old_term, nullptr);
        sigaction(SIGINT, &g_opened.old_int, nullptr);
        g_opened.signals = false;
    }
}

bool TerminationRequested() { return g_termination_requested != 0; }

void ClearTerminationRequest() { g_termination_requested = 0; }

}  // namespace KX
