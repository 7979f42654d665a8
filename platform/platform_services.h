// Opening and closing the platform services the program needs: the SDL video,
// event and game-controller subsystems, the screen-saver preference hook and
// the termination signals.
//
// Sequence (main thread): InitApp() once before the window is created,
// UnInitApp() once after it was destroyed; UnInitApp closes in reverse order
// exactly what InitApp opened, so it is safe after a failed InitApp.
#pragma once

namespace KX {

// Opens the platform services. True when the display and the event queue are
// available; a missing game-controller subsystem only disables joysticks.
// On failure a one-line reason, starting with `program` (the name the
// program's messages go by), is written to standard error. SIGINT, SIGTERM
// and SIGHUP (the terminal was closed) all become a close request.
bool InitApp(const char* program = "zubrik");

// Closes whatever InitApp opened, in reverse order. Precondition: the window
// is destroyed (its game pads are SDL devices that closing the subsystems
// frees).
void UnInitApp();

// True once SIGINT, SIGTERM or SIGHUP arrived (the handlers only set this flag). The
// window turns it into a close request at its next HandleEvents, so the main
// loop ends after the frame and saves the settings on the way out.
bool TerminationRequested();

// Forgets a termination request (tests).
void ClearTerminationRequest();

}  // namespace KX
