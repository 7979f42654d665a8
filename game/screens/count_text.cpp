/*
 * Copies the format byte by byte into a new string, putting the next number in decimal wherever
 * "%u" or "%d" stands, so no translated text ever reaches printf.
 */
#include "game/screens/count_text.h"

namespace Zubrik {

std::string CountText(const char* format, std::initializer_list<u32> numbers) {
    std::string out;
    auto next = numbers.begin();
    // A null format is read as empty.
    for (const char* p = format ? format : ""; *p; ++p) {
        if (p[0] == '%' && p[1] == '%') {
            out += '%';
            ++p;
        } else if (p[0] == '%' && (p[1] == 'u' || p[1] == 'd')) {
            if (next != numbers.end())
                out += std::to_string(*next++);
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

}  // namespace Zubrik
