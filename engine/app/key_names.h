// Names of raw key codes for the input system.
//
// The engine identifies keys by raw key codes 0..127; the platform layer
// translates native key events into them and keeps the name table
// (KX::g_input_keyboard_strings) and the named codes (KX::RawKey_*), both in
// platform/key_table.h. Bindings in the settings file and the game's default
// bindings store these codes.
#pragma once

#include "engine/foundation/tstring.h"
#include "engine/foundation/types.h"
#include "platform/key_table.h"

namespace KX {

// Name of raw key code `key`, or "Key %02X" with the code when it has none.
TString GetKeyDescription(unsigned char key);

}  // namespace KX
