// Modal message boxes.
//
// ShowAlert shows a message box on the program's window (or on the desktop
// when no window is open) and waits for the user's answer. It never blocks an
// unattended run: when the process-wide unattended flag is set (scripted runs
// and tests set it), or when no display is available, it writes the message to
// standard error and returns the default answer at once.
#pragma once

namespace KX {

// Kind of message. It does not change the box.
enum AlertType : int { AlertType_Info = 0, AlertType_Warning = 1, AlertType_Error = 2 };

// Buttons of the box: mode 1 shows "Yes" and "No"; every other mode shows
// the single button "Okay".
enum AlertMode : int { AlertMode_Okay = 0, AlertMode_YesNo = 1 };

// The answer: 1 for Yes (or Okay in mode 0), 0 for No.
enum AlertAnswer : int { AlertAnswer_No = 0, AlertAnswer_Yes = 1 };

// Shows the box and returns the answer:
//   mode 1: 1 for Yes, 0 for No (closing the box counts as `default_answer`);
//   mode 0: 1;
//   any mode above 1: `default_answer`.
// Without a user (unattended, or no display, or the box cannot be shown):
// the message goes to standard error with the answer taken, and mode 0
// gives 1, every other mode `default_answer`. Null texts read as "".
// Main thread only.
AlertAnswer ShowAlert(const char* title, const char* text, AlertType type, AlertMode mode,
                      AlertAnswer default_answer);

// The unattended flag (false at start). While it is set, no message box is
// ever shown.
void SetUnattended(bool unattended);
bool IsUnattended();

// What decides whether a run has anybody to answer a message box.
struct RunFacts {
    bool script = false;            // --script: a script plays the run
    bool counted_frames = false;    // --frames: the run stops by itself
    bool fixed_step = false;        // --fixed-step: a reproducible run
    bool bot = false;               // --bot: the built-in player plays
    bool recording = false;         // --record: the run is being recorded
    bool display_has_owner = true;  // DisplayHasOwner()
};

// True when nobody watches the run: any of the run's options above, or a
// display without an owner. Such a run is set unattended (SetUnattended).
bool IsUnattendedRun(const RunFacts& facts);

// True when the display in use has an owner who could answer a message box:
// a Wayland display, or an X display on which a window manager holds the
// default screen's "WM_Sn" selection (the ICCCM convention every current
// window manager follows). A bare test display (Xvfb without a window
// manager) and no display at all have none. Asks the X server once per call
// (libX11 is loaded on demand; without it an X display counts as owned).
bool DisplayHasOwner();

}  // namespace KX
