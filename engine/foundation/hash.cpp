/*
 * Hashes a byte string by mixing each byte with a table entry and a second running state. The
 * variants can cap the length, fold letter case, or stop at white space or at a given character;
 * all of them run through HashLoop, and their trailing unnamed parameters are ignored.
 */
#include "engine/foundation/hash.h"

namespace KX {

namespace {

// One step of the hash over byte `c`.
inline void Mix(u32& h, u32& s, u32 c) {
    h = (s + h) ^ hash_detail::kTable[c];
    s = c + 33u * s + h + 3u;
}

// Shared loop: `Accept` says whether a byte belongs to the name, `fold` masks
// each byte before hashing.
template <typename Accept>
u32 HashLoop(const char* text, unsigned n, u32 fold, Accept accept) {
    // A null text returns the same value as an empty one, because the loop never runs.
    u32 h = kEmptyStringHash;
    u32 s = 0x7FED7FEDu;
    if (!text)
        return h;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    // An n of 0 means no limit: the loop then stops only at a 0 byte or at a byte that `accept`
    // refuses.
    for (unsigned i = 0; n == 0 || i < n; ++i) {
        u32 c = p[i];
        if (c == 0 || !accept(c))
            break;
        Mix(h, s, c & fold);
    }
    return h;
}

}  // namespace

u32 GenerateHashFromString(const char* text) {
    return HashLoop(text, 0, 0xFFu, [](u32) { return true; });
}

u32 GenerateHashFromString(const char* text, unsigned n, unsigned) {
    return HashLoop(text, n, 0xFFu, [](u32) { return true; });
}

u32 GenerateHashFromStringI(const char* text, unsigned n, unsigned) {
    // 0xDF clears bit 0x20, so ASCII letters hash alike in either case ('a', 0x61, becomes 'A',
    // 0x41).
    return HashLoop(text, n, 0xDFu, [](u32) { return true; });
}

u32 GenerateHashFromString_StopAtWhitespace(const char* text, unsigned n, unsigned) {
    // Stops at the first space, control byte or byte above 127.
    return HashLoop(text, n, 0xFFu, [](u32 c) { return c >= 33 && c <= 127; });
}

u32 GenerateHashFromString_StopAtChar(const char* text, unsigned n, char stop, unsigned) {
    u32 stop_byte = static_cast<unsigned char>(stop);
    return HashLoop(text, n, 0xFFu, [stop_byte](u32 c) { return c >= 32 && c < 128 && c != stop_byte; });
}

}  // namespace KX
