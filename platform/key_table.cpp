/*
 * Translates SDL scancodes into the raw key codes that bindings are stored in, translates them
 * back for injected input, and turns raw codes into display names. kScancodeKeys is the single
 * source for the translation. The constexpr ScancodeTable expands it at compile time into a direct
 * lookup by scancode, while ScancodeFromRawKey scans it linearly in the reverse direction.
 * g_input_keyboard_strings supplies names independently of that table, and DescribeRawKey falls
 * back to a hexadecimal form where a code has no name. Nothing changes after start-up, so every
 * function is a pure lookup.
 */
#include "platform/key_table.h"

#include <SDL2/SDL_scancode.h>

#include <cstdio>

namespace KX {

namespace {

// Physical keys and their raw codes. The letters follow their position on a
// US layout (SDL scancodes are positions), so the default bindings sit under
// the same fingers on every layout. Keys the desktop keyboard lacks (Insert,
// Home, End, Page Up/Down, F12, ...) get unnamed codes so that they can still
// be bound; they are shown as "Key %02X".
struct ScancodeKey {
    // An SDL_Scancode value; it indexes ScancodeTable::codes, so it must stay below
    // SDL_NUM_SCANCODES.
    int scancode;
    // Raw key code; it must stay below 0x80 because ScancodeTable stores it in a signed char and
    // the release bit must remain free.
    unsigned char code;
};

// Several scancodes may share one code (both Return scancodes give 0x43, both Ctrl keys give
// 0x63); the reverse lookup then returns the earlier entry.
constexpr ScancodeKey kScancodeKeys[] = {
    {SDL_SCANCODE_GRAVE, 0x00},
    {SDL_SCANCODE_1, 0x01}, {SDL_SCANCODE_2, 0x02}, {SDL_SCANCODE_3, 0x03},
    {SDL_SCANCODE_4, 0x04}, {SDL_SCANCODE_5, 0x05}, {SDL_SCANCODE_6, 0x06},
    {SDL_SCANCODE_7, 0x07}, {SDL_SCANCODE_8, 0x08}, {SDL_SCANCODE_9, 0x09},
    {SDL_SCANCODE_0, 0x0A}, {SDL_SCANCODE_MINUS, 0x0B}, {SDL_SCANCODE_EQUALS, 0x0C},
    {SDL_SCANCODE_BACKSLASH, 0x0D}, {SDL_SCANCODE_KP_0, 0x0F},
    {SDL_SCANCODE_Q, 0x10}, {SDL_SCANCODE_W, 0x11}, {SDL_SCANCODE_E, 0x12},
    {SDL_SCANCODE_R, 0x13}, {SDL_SCANCODE_T, 0x14}, {SDL_SCANCODE_Y, 0x15},
    {SDL_SCANCODE_U, 0x16}, {SDL_SCANCODE_I, 0x17}, {SDL_SCANCODE_O, 0x18},
    {SDL_SCANCODE_P, 0x19}, {SDL_SCANCODE_LEFTBRACKET, 0x1A}, {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
    {SDL_SCANCODE_KP_1, 0x1D}, {SDL_SCANCODE_KP_2, 0x1E}, {SDL_SCANCODE_KP_3, 0x1F},
    {SDL_SCANCODE_A, 0x20}, {SDL_SCANCODE_S, 0x21}, {SDL_SCANCODE_D, 0x22},
    {SDL_SCANCODE_F, 0x23}, {SDL_SCANCODE_G, 0x24}, {SDL_SCANCODE_H, 0x25},
    {SDL_SCANCODE_J, 0x26}, {SDL_SCANCODE_K, 0x27}, {SDL_SCANCODE_L, 0x28},
    {SDL_SCANCODE_SEMICOLON, 0x29}, {SDL_SCANCODE_APOSTROPHE, 0x2A},
    {SDL_SCANCODE_NONUSHASH, 0x2B},
    {SDL_SCANCODE_KP_4, 0x2D}, {SDL_SCANCODE_KP_5, 0x2E}, {SDL_SCANCODE_KP_6, 0x2F},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x30},
    {SDL_SCANCODE_Z, 0x31}, {SDL_SCANCODE_X, 0x32}, {SDL_SCANCODE_C, 0x33},
    {SDL_SCANCODE_V, 0x34}, {SDL_SCANCODE_B, 0x35}, {SDL_SCANCODE_N, 0x36},
    {SDL_SCANCODE_M, 0x37}, {SDL_SCANCODE_COMMA, 0x38}, {SDL_SCANCODE_PERIOD, 0x39},
    {SDL_SCANCODE_SLASH, 0x3A},
    {SDL_SCANCODE_KP_PERIOD, 0x3C}, {SDL_SCANCODE_KP_7, 0x3D}, {SDL_SCANCODE_KP_8, 0x3E},
    {SDL_SCANCODE_KP_9, 0x3F},
    {SDL_SCANCODE_SPACE, 0x40}, {SDL_SCANCODE_BACKSPACE, 0x41}, {SDL_SCANCODE_TAB, 0x42},
    {SDL_SCANCODE_RETURN, 0x43}, {SDL_SCANCODE_RETURN2, 0x43}, {SDL_SCANCODE_KP_ENTER, 0x44},
    {SDL_SCANCODE_ESCAPE, 0x45}, {SDL_SCANCODE_DELETE, 0x46},
    {SDL_SCANCODE_INSERT, 0x47}, {SDL_SCANCODE_PAGEUP, 0x48}, {SDL_SCANCODE_PAGEDOWN, 0x49},
    {SDL_SCANCODE_KP_MINUS, 0x4A}, {SDL_SCANCODE_F11, 0x4B},
    {SDL_SCANCODE_UP, 0x4C}, {SDL_SCANCODE_DOWN, 0x4D}, {SDL_SCANCODE_RIGHT, 0x4E},
    {SDL_SCANCODE_LEFT, 0x4F},
    {SDL_SCANCODE_F1, 0x50}, {SDL_SCANCODE_F2, 0x51}, {SDL_SCANCODE_F3, 0x52},
    {SDL_SCANCODE_F4, 0x53}, {SDL_SCANCODE_F5, 0x54}, {SDL_SCANCODE_F6, 0x55},
    {SDL_SCANCODE_F7, 0x56}, {SDL_SCANCODE_F8, 0x57}, {SDL_SCANCODE_F9, 0x58},
    {SDL_SCANCODE_F10, 0x59},
    {SDL_SCANCODE_KP_LEFTPAREN, 0x5A}, {SDL_SCANCODE_KP_RIGHTPAREN, 0x5B},
    {SDL_SCANCODE_KP_DIVIDE, 0x5C}, {SDL_SCANCODE_KP_MULTIPLY, 0x5D},
    {SDL_SCANCODE_KP_PLUS, 0x5E}, {SDL_SCANCODE_HELP, 0x5F},
    {SDL_SCANCODE_LSHIFT, 0x60}, {SDL_SCANCODE_RSHIFT, 0x61}, {SDL_SCANCODE_CAPSLOCK, 0x62},
    {SDL_SCANCODE_LCTRL, 0x63}, {SDL_SCANCODE_RCTRL, 0x63},
    {SDL_SCANCODE_LALT, 0x64}, {SDL_SCANCODE_RALT, 0x65},
    {SDL_SCANCODE_LGUI, 0x66}, {SDL_SCANCODE_RGUI, 0x67},
    {SDL_SCANCODE_SCROLLLOCK, 0x6B}, {SDL_SCANCODE_APPLICATION, 0x6C},
    {SDL_SCANCODE_PRINTSCREEN, 0x6D}, {SDL_SCANCODE_PAUSE, 0x6E},
    {SDL_SCANCODE_F12, 0x6F}, {SDL_SCANCODE_HOME, 0x70}, {SDL_SCANCODE_END, 0x71},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x79},
};

// Built entirely at compile time: every slot starts at -1, meaning no raw code, and the listed
// keys overwrite their slot, so a scancode listed twice would keep its last code.
struct ScancodeTable {
    signed char codes[SDL_NUM_SCANCODES] = {};
    constexpr ScancodeTable() {
        for (int i = 0; i < SDL_NUM_SCANCODES; ++i)
            codes[i] = -1;
        for (const ScancodeKey& k : kScancodeKeys)
            codes[k.scancode] = static_cast<signed char>(k.code);
    }
};

constexpr ScancodeTable kScancodeTable;

}  // namespace

// Entries past the initializers are null by aggregate initialization, which covers 0x80..0xFF;
// codes that only the scancode table gives, such as 0x47, are null too.
const char* const g_input_keyboard_strings[256] = {
    /* 00 */ "~", "1", "2", "3", "4", "5", "6", "7",
    /* 08 */ "8", "9", "0", "-", "=", "|", nullptr, "Num. 0",
    /* 10 */ "Q", "W", "E", "R", "T", "Y", "U", "I",
    /* 18 */ "O", "P", "[", "]", nullptr, "Num. 1", "Num. 2", "Num. 3",
    /* 20 */ "A", "S", "D", "F", "G", "H", "J", "K",
    /* 28 */ "L", ";", "'", nullptr, nullptr, "Num. 4", "Num. 5", "Num. 6",
    /* 30 */ nullptr, "Z", "X", "C", "V", "B", "N", "M",
    /* 38 */ ",", ".", "/", nullptr, "Num. .", "Num. 7", "Num. 8", "Num. 9",
    /* 40 */ "Space", "Backspace", "Tab", "Return", "Enter", "Esc", "Del", nullptr,
    /* 48 */ nullptr, nullptr, "Num. -", "F11", "Cursor Up", "Cursor Down", "Cursor Right", "Cursor Left",
    /* 50 */ "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8",
    /* 58 */ "F9", "F10", "Num. (", "Num. )", "Num. /", "Num. *", "Num. +", "Help",
    /* 60 */ "Left Shift", "Right Shift", "Caps Lock", "Ctrl", "Left Alt", "Right Alt", "Left Amiga", "Right Amiga",
    /* 68 */ "Left Mouse Button", "Right Mouse Button", "Middle Mouse Button", nullptr, nullptr, nullptr, "Pause", nullptr,
    /* 70 */ nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    /* 78 */ nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    // 0x80..0xFF: no names (bit 0x80 marks a release).
};

int RawKeyFromScancode(int scancode) {
    // Negative and too-large values are rejected before indexing; SDL_SCANCODE_A yields 0x20, and
    // an unlisted scancode yields the -1 left in its slot.
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES)
        return -1;
    return kScancodeTable.codes[scancode];
}

// Scans in table order, so 0x63 returns SDL_SCANCODE_LCTRL and never RCTRL; a code above 0xFF
// never equals the unsigned char field.
int ScancodeFromRawKey(unsigned code) {
    for (const ScancodeKey& k : kScancodeKeys)
        if (k.code == code)
            return k.scancode;
    return -1;
}

void DescribeRawKey(unsigned char code, char* out, std::size_t size) {
    // A null buffer or a zero size writes nothing.
    if (!out || size == 0)
        return;
    // The unsigned char parameter keeps the index within the 256 entries.
    const char* name = g_input_keyboard_strings[code];
    if (name)
        std::snprintf(out, size, "%s", name);
    else
        std::snprintf(out, size, "Key %02X", code);
}

}  // namespace KX
