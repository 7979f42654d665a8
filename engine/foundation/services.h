// The screen-saver preference: engine state that the platform layer reads.
//
// The game manager sets the preference to true on exit and on its
// destruction; the engine itself never acts on it. The platform layer, which
// owns the display, applies it: it reads IsScreenSaverEnabled() when it opens
// its window and installs a hook to hear of later changes.
#pragma once

namespace KX {

// The preference itself; true at program start. Change it only through
// EnableScreenSaver so that the hook hears of it.
extern bool screen_saver_enabled;

// Called after every EnableScreenSaver with the new value.
using ScreenSaverHook = void (*)(bool enabled);

// Sets the preference and calls the installed hook, if any.
void EnableScreenSaver(bool enable);

// The current preference.
bool IsScreenSaverEnabled();

// Installs `hook` (null removes it); it replaces any earlier hook. The
// platform layer installs it when it starts and removes it when it shuts down.
void SetScreenSaverHook(ScreenSaverHook hook);

}  // namespace KX
