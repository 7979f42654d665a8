#include "engine/foundation/parse_number.h"

#include <cerrno>
#include <cstdlib>

namespace KX {

bool ParseUnsigned(const char* text, unsigned long max, unsigned long& out) {
    // strtoull alone would skip white space and take a sign (negating "-1"
    // into a huge value): only a leading digit gets that far.
    if (!text || text[0] < '0' || text[0] > '9')
        return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != 0 || value > max)
        return false;
    out = static_cast<unsigned long>(value);
    return true;
}

}  // namespace KX
