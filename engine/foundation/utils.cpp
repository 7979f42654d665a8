/*
 * Holds stateless helpers: character tests, in-place lower-casing, powers of two and angle
 * differences.
 */
#include "engine/foundation/utils.h"

#include <cctype>
#include <cmath>

namespace KX {

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

char kx2_charin(const char* set, char c) {
    if (!set || c == 0)
        return 0;
    for (; *set; ++set)
        if (*set == c)
            return c;
    return 0;
}

char* kx2_strlwr(char* text) {
    if (!text)
        return text;
    for (char* p = text; *p; ++p)
        *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    return text;
}

unsigned NextPowerOf2(unsigned v) {
    // Above 2^31 the doubling would overflow to 0 and never reach v.
    if (v == 0 || v > 0x80000000u)
        return 0;
    unsigned p = 1;
    // Doubles from 1, so v = 5 passes 1, 2, 4 and stops at 8.
    while (p < v)
        p <<= 1;
    return p;
}

float GetAngleDif_Deg(float a, float b) {
    a = std::fmod(a, 360.0f);
    // fmod keeps the sign, so -30 becomes 330 here.
    if (a < 0.0f)
        a += 360.0f;
    b = std::fmod(b, 360.0f);
    if (b < 0.0f)
        b += 360.0f;
    float d = std::fabs(a - b);
    // Takes the shorter way round: 350 and 10 give 340, then 20.
    return d > 180.0f ? 360.0f - d : d;
}

}  // namespace KX
