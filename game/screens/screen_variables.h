// Reading and writing the variables that a screen shares with its layout.
//
// A screen writes what its layout shows (option states, names) and reads
// back what the player changed or pressed. Buttons set a variable to a true
// value (KX::SettingToBool: "1", "y", "true", ...); the screen takes such a
// press once and sets the variable back to "0". Texts are set as they are,
// never evaluated, so a name typed by the player shows exactly as typed.
// Every function does nothing (or reads "") without a layout.
#pragma once

namespace KX {
class StateLayout;
}  // namespace KX

namespace Zubrik {

// The text of variable `name` ("" without a layout; an unknown variable is
// created empty). The pointer is valid until the layout's next change.
const char* ScreenText(KX::StateLayout* layout, const char* name);
// Sets variable `name` to `text` as it is.
void SetScreenText(KX::StateLayout* layout, const char* name, const char* text);
// Sets variable `name` to `value` printed with "%f".
void SetScreenNumber(KX::StateLayout* layout, const char* name, float value);
// True once when variable `name` reads as true; it is then set to "0".
bool TakeScreenButton(KX::StateLayout* layout, const char* name);

}  // namespace Zubrik
