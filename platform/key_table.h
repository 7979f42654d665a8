// Raw key codes: the desktop's keyboard numbering that key bindings are stored
// in, their display names, and the translation from SDL scancodes.
//
// Raw key codes run from 0 to 127 (bit 0x80 marks a release in a key event).
// Stored settings and the game's default bindings use these numbers, so the
// translation table from physical keys must never change an existing entry.
// Codes 0x7A and 0x7B stand for the mouse wheel rolled up and down; they never
// come from a key.
#pragma once

#include <cstddef>

namespace KX {

// The raw key codes that code names: keys with a meaning of their own in the
// window layer and the engine, and the keys of the game's default bindings.
// Everything else refers to keys by these names, never by bare numbers.
enum RawKey : unsigned {
    RawKey_W = 0x11,
    RawKey_A = 0x20,
    RawKey_S = 0x21,
    RawKey_D = 0x22,
    RawKey_C = 0x33,
    RawKey_Space = 0x40,
    RawKey_Backspace = 0x41,
    RawKey_Tab = 0x42,
    RawKey_Return = 0x43,
    RawKey_Enter = 0x44,
    RawKey_Esc = 0x45,
    RawKey_Del = 0x46,
    RawKey_F11 = 0x4B,
    RawKey_CursorUp = 0x4C,
    RawKey_CursorDown = 0x4D,
    RawKey_CursorRight = 0x4E,
    RawKey_CursorLeft = 0x4F,
    RawKey_Help = 0x5F,
    RawKey_Ctrl = 0x63,
    RawKey_LeftAlt = 0x64,
    RawKey_RightAlt = 0x65,
    RawKey_Pause = 0x6E,
    RawKey_WheelUp = 0x7A,
    RawKey_WheelDown = 0x7B,
    RawKey_ReleaseBit = 0x80,  // set in a key event's code when the key goes up
};

// The engine's key-name table, indexed by raw key code (256 entries); null
// entries have no name. Static storage, valid for the whole run. It is defined
// here, in the lowest layer that needs it; engine/app/input.h declares the
// same table for KX::GetKeyDescription.
extern const char* const g_input_keyboard_strings[256];

// The raw key code of the key at SDL scancode `scancode` (an SDL_Scancode
// value), or -1 when the key has no raw code (it is then ignored).
int RawKeyFromScancode(int scancode);

// The SDL scancode of the first key in the translation table that gives raw
// key code `code`, or -1 when no key gives it (the wheel codes, the mouse
// button names, unused codes). Scripted runs use it to inject key events.
int ScancodeFromRawKey(unsigned code);

// Writes the display name of raw key code `code` into `out` (at most size - 1
// characters, always terminated when size > 0): the table's name, or
// "Key %02X" with the code in upper-case hexadecimal when it has none.
void DescribeRawKey(unsigned char code, char* out, std::size_t size);

}  // namespace KX
