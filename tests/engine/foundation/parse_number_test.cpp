/*
 * Table-driven checks of ParseUnsigned: it accepts only plain decimal digits whose value is at
 * most the given limit, and rejects signs, spaces, a trailing newline, hex, fractions, exponents
 * and overflowing text. Each case also checks that a rejected text leaves the output variable as
 * it was.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "engine/foundation/parse_number.h"

namespace {

struct ParseCase {
    const char* text;
    unsigned long max;
    bool accepted;
    // Accepted cases also use value 0 in the refused rows, so the loop ignores it there.
    unsigned long value;  // meaningful when accepted
};

TEST(ParseUnsigned, AcceptsPlainDigitsUpToTheLimitAndRefusesEveryOtherForm) {
    // The digits of ULLONG_MAX with a zero appended are ten times too large even for unsigned long
    // long. With a limit of ULONG_MAX, refusal must come from overflow detection rather than from
    // the limit test.
    const std::string above_ulong_long = std::to_string(ULLONG_MAX) + "0";
    const ParseCase cases[] = {
        {"0", 10, true, 0},
        {"7", 10, true, 7},
        {"10", 10, true, 10},
        {"007", 10, true, 7},
        {"4294967295", 0xFFFFFFFFul, true, 0xFFFFFFFFul},
        {"11", 10, false, 0},          // above the limit
        {"4294967296", 0xFFFFFFFFul, false, 0},
        {above_ulong_long.c_str(), ULONG_MAX, false, 0},  // overflows the reader
        {"", 10, false, 0},
        {"+5", 10, false, 0},
        {"-5", 10, false, 0},
        {"-0", 10, false, 0},
        {" 5", 10, false, 0},
        {"5 ", 10, false, 0},
        {"5\n", 10, false, 0},
        {"12abc", 100, false, 0},
        {"0x10", 100, false, 0},
        {"1.5", 10, false, 0},
        {"1e3", 10000, false, 0},
        {"abc", 10, false, 0},
    };
    for (const ParseCase& c : cases) {
        // 12345 is a sentinel that no accepted case produces, so any write on refusal shows up.
        unsigned long out = 12345;
        EXPECT_EQ(KX::ParseUnsigned(c.text, c.max, out), c.accepted) << '"' << c.text << '"';
        EXPECT_EQ(out, c.accepted ? c.value : 12345ul) << '"' << c.text << "\": a refused text leaves the output";
    }
}

// A null text is refused like an empty one and does not touch the output.
TEST(ParseUnsigned, RefusesANullText) {
    unsigned long out = 3;
    EXPECT_FALSE(KX::ParseUnsigned(nullptr, 10, out));
    EXPECT_EQ(out, 3ul);
}

}  // namespace
