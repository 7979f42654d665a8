// Small C-string, number and angle helpers.
#pragma once

namespace KX {

// `c` when it occurs in the NUL-terminated `set`, else 0. A NUL `c` is never
// found.
char kx2_charin(const char* set, char c);

// The value 0..15 of the hexadecimal digit `c` (either case), or -1 when `c`
// is not one.
int HexDigitValue(char c);

// Lower-cases the NUL-terminated text in place with the C library's table.
// A null pointer is ignored. Returns `text`.
char* kx2_strlwr(char* text);

// Smallest power of two not below v (v itself when it is one); 0 for 0 and
// for values above 2^31, which have no 32-bit answer.
unsigned NextPowerOf2(unsigned v);

// Smallest difference between two angles in degrees, within [0, 180].
float GetAngleDif_Deg(float a, float b);

}  // namespace KX
