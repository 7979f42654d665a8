/*
 * Pins the string hash to fixed values and checks that the runtime and compile-time forms agree.
 * It also checks how the variants end the hashed text: a length cap, the NUL byte, whitespace, a
 * chosen stop character, or upper-case folding.
 */
#include "engine/foundation/hash.h"

#include <gtest/gtest.h>

namespace {

using namespace KX;

TEST(Hash, KnownValues) {
    struct Case {
        const char* text;
        u32 hash;
    };
    // The expected values are taken as given; a change to the hash function breaks every stored
    // hash and every case label built from HashOf.
    const Case cases[] = {{"", 0xDEADC0DEu}, {"abc", 0xD7C92669u}, {"layout", 0x14B2048Fu}};
    for (const Case& c : cases) {
        EXPECT_EQ(GenerateHashFromString(c.text), c.hash) << c.text;
        EXPECT_EQ(HashOf(c.text), c.hash) << "compile-time form of " << c.text;
    }
    // The static_assert fails the build rather than the run, which proves HashOf is a constant
    // expression.
    static_assert(HashOf("abc") == 0xD7C92669u, "usable in case labels");
}

TEST(Hash, LengthLimitsAndStops) {
    // A length of 0 means no cap, so the whole string is hashed.
    EXPECT_EQ(GenerateHashFromString("layout", 0, 0), GenerateHashFromString("layout"));
    EXPECT_EQ(GenerateHashFromString("layout", 3, 0), GenerateHashFromString("lay"));
    EXPECT_EQ(GenerateHashFromString("lay", 10, 0), GenerateHashFromString("lay")) << "stops at NUL";
    EXPECT_EQ(GenerateHashFromString_StopAtWhitespace("main x"), GenerateHashFromString("main"));
    EXPECT_EQ(GenerateHashFromString_StopAtWhitespace("main\txy"), GenerateHashFromString("main"));
    // Bytes above 0x7F also end the name in the whitespace variant.
    EXPECT_EQ(GenerateHashFromString_StopAtWhitespace("ma\xC3\xA4n"), GenerateHashFromString("ma"));
    EXPECT_EQ(GenerateHashFromString_StopAtChar("key=value", 0, '='), GenerateHashFromString("key"));
    EXPECT_EQ(GenerateHashFromString_StopAtChar("a b", 0, '='), GenerateHashFromString("a b"))
        << "space is not a stop for this variant";
    // A null text hashes like the empty string, so callers may pass null.
    EXPECT_EQ(GenerateHashFromString(nullptr), kEmptyStringHash);
}

TEST(Hash, CaseFoldingVariant) {
    EXPECT_EQ(GenerateHashFromStringI("Layout"), GenerateHashFromStringI("LAYOUT"));
    // Folding maps to upper case: the folded hash of "layout" equals the plain hash of "LAYOUT".
    EXPECT_EQ(GenerateHashFromStringI("layout"), GenerateHashFromString("LAYOUT"));
    EXPECT_NE(GenerateHashFromString("Layout"), GenerateHashFromString("LAYOUT"));
}

}  // namespace
