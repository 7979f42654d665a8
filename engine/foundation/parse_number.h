// Reading numbers that come from outside the program (command lines, setting
// texts) with every malformed form refused, so that a typo never turns into a
// silently different value.
#pragma once

namespace KX {

// Reads `text` as an unsigned decimal number of at most `max` and stores it in
// `out`. Accepted: one or more digits 0-9 and nothing else (leading zeros are
// fine: "007" is 7). Refused, with `out` left unchanged: a null or empty text,
// a sign ("+5", "-5"), white space anywhere, any other character after the
// digits ("12abc", "0x10", "1.5"), and a value above `max` or above what an
// unsigned long long holds.
bool ParseUnsigned(const char* text, unsigned long max, unsigned long& out);

}  // namespace KX
