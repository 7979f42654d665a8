/*
 * Keeps the screen-saver preference in a global and forwards each change to at most one hook.
 */
#include "engine/foundation/services.h"

namespace KX {

bool screen_saver_enabled = true;

namespace {

ScreenSaverHook screen_saver_hook = nullptr;

}  // namespace

void EnableScreenSaver(bool enable) {
    // Stored first, so the hook sees IsScreenSaverEnabled() agree.
    screen_saver_enabled = enable;
    if (screen_saver_hook)
        screen_saver_hook(enable);
}

bool IsScreenSaverEnabled() {
    return screen_saver_enabled;
}

void SetScreenSaverHook(ScreenSaverHook hook) {
    screen_saver_hook = hook;
}

}  // namespace KX
