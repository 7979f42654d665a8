/*
 * Tests how SDL scancodes map to the raw key codes that bindings are stored in, how those codes
 * map back, and how raw codes are given names. RawKeyFromScancode answers -1 for keys with no
 * meaning and for scancodes out of range. ScancodeFromRawKey must lead back to the same code
 * wherever it finds a scancode. DescribeRawKey writes the name from the name table, or "Key " and
 * two hex digits for an unnamed code, cut to fit the buffer. One test also checks the scancode
 * table against g_input_keyboard_strings, so that no named keyboard code is left without a key.
 */
#include "platform/key_table.h"

#include <SDL2/SDL_scancode.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Each case pairs a scancode with the code it must give. Both Ctrl keys give 0x63, so left and
// right Ctrl bind as one key. The cases -1 and SDL_NUM_SCANCODES test the range check at both
// ends.
TEST(KeyTable, ScancodesGiveTheRawCodesBindingsAreStoredIn) {
    struct Case {
        int scancode;
        int code;
    };
    const Case cases[] = {
        {SDL_SCANCODE_A, 0x20},      {SDL_SCANCODE_D, 0x22},        {SDL_SCANCODE_W, 0x11},
        {SDL_SCANCODE_S, 0x21},      {SDL_SCANCODE_C, 0x33},        {SDL_SCANCODE_GRAVE, 0x00},
        {SDL_SCANCODE_0, 0x0A},      {SDL_SCANCODE_ESCAPE, 0x45},   {SDL_SCANCODE_SPACE, 0x40},
        {SDL_SCANCODE_RETURN, 0x43}, {SDL_SCANCODE_KP_ENTER, 0x44}, {SDL_SCANCODE_UP, 0x4C},
        {SDL_SCANCODE_DOWN, 0x4D},   {SDL_SCANCODE_RIGHT, 0x4E},    {SDL_SCANCODE_LEFT, 0x4F},
        {SDL_SCANCODE_LALT, 0x64},   {SDL_SCANCODE_RALT, 0x65},     {SDL_SCANCODE_LCTRL, 0x63},
        {SDL_SCANCODE_RCTRL, 0x63},  {SDL_SCANCODE_F1, 0x50},       {SDL_SCANCODE_F10, 0x59},
        {SDL_SCANCODE_F11, 0x4B},    {SDL_SCANCODE_PAUSE, 0x6E},    {SDL_SCANCODE_KP_0, 0x0F},
        {SDL_SCANCODE_KP_9, 0x3F},   {SDL_SCANCODE_DELETE, 0x46},   {SDL_SCANCODE_LGUI, 0x66},
        // Keys without a meaning of their own are ignored.
        {SDL_SCANCODE_MUTE, -1},     {SDL_SCANCODE_UNKNOWN, -1},
        // Out of range.
        {-1, -1},                    {SDL_NUM_SCANCODES, -1},
    };
    // The scancode is streamed into the failure message because several cases can share one
    // expected code.
    for (const Case& c : cases)
        EXPECT_EQ(KX::RawKeyFromScancode(c.scancode), c.code) << "scancode " << c.scancode;
}

// Walks every scancode to collect the set of codes a key can give. It then asks that each name in
// g_input_keyboard_strings, which has an entry for each of the 256 codes, is in that set.
TEST(KeyTable, EveryNamedKeyCanBePressedAndNoKeyGivesAWheelCode) {
    std::set<int> reachable;
    for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode) {
        const int code = KX::RawKeyFromScancode(scancode);
        // A -1 answer means the key has no meaning, so it adds nothing to the set.
        if (code < 0)
            continue;
        // Every code a scancode gives must stay below 0x7A.
        EXPECT_LT(code, 0x7A) << "scancode " << scancode;
        reachable.insert(code);
    }
    for (int code = 0; code < 256; ++code) {
        // 0x68..0x6A are left out of the check because they carry names but no key gives them;
        // 0x6A is named "Middle Mouse Button".
        const bool mouse_button = code >= 0x68 && code <= 0x6A;
        if (KX::g_input_keyboard_strings[code] && !mouse_button) {
            EXPECT_TRUE(reachable.count(code)) << "no key gives " << KX::g_input_keyboard_strings[code];
        }
    }
}

// Only codes that have a scancode are checked, and only in the forward direction. Left and right
// Ctrl share 0x63, so the reverse lookup can return just one of the two, and either one maps back
// to 0x63.
TEST(KeyTable, ScancodeFromRawKeyInvertsTheTable) {
    for (unsigned code = 0; code < 0x80; ++code) {
        const int scancode = KX::ScancodeFromRawKey(code);
        if (scancode >= 0) {
            EXPECT_EQ(KX::RawKeyFromScancode(scancode), static_cast<int>(code));
        }
    }
    // 0x7A lies past every code a key gives, and 0x68 is one of the mouse-button codes, so neither
    // has a scancode.
    EXPECT_EQ(KX::ScancodeFromRawKey(0x7A), -1);
    EXPECT_EQ(KX::ScancodeFromRawKey(0x68), -1);
    EXPECT_EQ(KX::ScancodeFromRawKey(0x20), SDL_SCANCODE_A);
}

// A named code gives its table name. An unnamed code gives "Key " and two upper-case hex digits,
// so 0x0E gives "Key 0E" and 0xFF gives "Key FF".
TEST(KeyTable, NamesAndUnnamedCodes) {
    struct Case {
        unsigned char code;
        const char* text;
    };
    const Case cases[] = {
        {0x00, "~"},           {0x0D, "|"},           {0x0F, "Num. 0"},
        {0x20, "A"},           {0x2A, "'"},           {0x3C, "Num. ."},
        {0x43, "Return"},      {0x44, "Enter"},       {0x4B, "F11"},
        {0x4F, "Cursor Left"}, {0x5A, "Num. ("},      {0x63, "Ctrl"},
        {0x64, "Left Alt"},    {0x67, "Right Amiga"}, {0x6A, "Middle Mouse Button"},
        {0x6E, "Pause"},
        // Codes without a name.
        {0x0E, "Key 0E"},      {0x2B, "Key 2B"},      {0x6F, "Key 6F"},
        {0x7A, "Key 7A"},      {0x7B, "Key 7B"},      {0xFF, "Key FF"},
    };
    for (const Case& c : cases) {
        char text[32];
        // The 32-byte buffer holds the longest name in these cases, so no result is cut short
        // here.
        KX::DescribeRawKey(c.code, text, sizeof(text));
        EXPECT_STREQ(text, c.text) << "code " << int(c.code);
    }
}

// A 4-byte buffer holds three characters and the terminator. The name of 0x4C is cut to "Cur", and
// "Key 0E" is cut to "Key". The x bytes check that the terminator is written after the cut. The
// null buffer with a size of 8 must be ignored.
TEST(KeyTable, DescriptionIsCutToTheBuffer) {
    char text[4] = {'x', 'x', 'x', 'x'};
    KX::DescribeRawKey(0x4C, text, sizeof(text));
    EXPECT_STREQ(text, "Cur");
    KX::DescribeRawKey(0x0E, text, sizeof(text));
    EXPECT_STREQ(text, "Key");
    KX::DescribeRawKey(0x20, nullptr, 8);  // must not crash
}

// The named codes are the keys the name table calls so.
TEST(KeyTable, NamedCodesMatchTheNameTable) {
    // Each RawKey enumerator is tied to its name in the name table, so the enum and the table
    // cannot drift apart.
    const struct {
        KX::RawKey code;
        const char* text;
    } cases[] = {
        {KX::RawKey_W, "W"},           {KX::RawKey_A, "A"},
        {KX::RawKey_S, "S"},           {KX::RawKey_D, "D"},
        {KX::RawKey_C, "C"},           {KX::RawKey_Esc, "Esc"},
        {KX::RawKey_CursorUp, "Cursor Up"}, {KX::RawKey_CursorLeft, "Cursor Left"},
        {KX::RawKey_LeftAlt, "Left Alt"},   {KX::RawKey_RightAlt, "Right Alt"},
        {KX::RawKey_Ctrl, "Ctrl"},
    };
    for (const auto& c : cases) {
        char text[32];
        // The cast matches the unsigned char code that DescribeRawKey takes.
        KX::DescribeRawKey(static_cast<unsigned char>(c.code), text, sizeof(text));
        EXPECT_STREQ(text, c.text) << "code " << unsigned(c.code);
    }
}

}  // namespace
