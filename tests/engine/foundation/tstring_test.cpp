/*
 * Tests TString storage. Every empty string, whether default-built, built from "", or built from
 * nullptr, points at one shared byte and owns no storage. Public capacity rises in steps of 32
 * above the length, while the real block grows geometrically. Also covered: Clear, copy and move
 * ownership, Printf return values, comparisons that include embedded zeros, and assigning or
 * appending a string from its own buffer.
 */
#include "engine/foundation/tstring.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using KX::TString;

TEST(TString, EmptyStringsShareTheDummyByteAndOwnNothing) {
    TString a;
    TString b("");
    TString c(nullptr);
    for (const TString* s : {&a, &b, &c}) {
        EXPECT_EQ(s->capacity, 0u);
        EXPECT_EQ(s->Length(), 0u);
        EXPECT_STREQ(s->c_str(), "");
    }
    // Equal pointers show that even "" is not allocated.
    EXPECT_EQ(a.c_str(), b.c_str()) << "both point at the shared byte";
    EXPECT_EQ(TString::EmptyString().capacity, 0u);
    EXPECT_STREQ(KX::EmptyStringDyn.c_str(), "");
}

TEST(TString, CapacityGrowsInStepsOf32Bytes) {
    struct Case {
        unsigned length;
        unsigned capacity;
    };
    // Capacity is the next multiple of 32 strictly above the length, which leaves room for the
    // terminator: 31 gives 32, 32 gives 64, and 100 gives 128.
    const Case cases[] = {{1, 32}, {31, 32}, {32, 64}, {63, 64}, {64, 96}, {100, 128}};
    for (const Case& c : cases) {
        TString s(std::string(c.length, 'x').c_str());
        EXPECT_EQ(s.capacity, c.capacity) << "length " << c.length;
        EXPECT_EQ(s.Length(), c.length);
        EXPECT_EQ(s[c.length], '\0');
    }
    TString grow(std::string(31, 'a').c_str());
    // One more byte on a 31-byte string crosses the step, so capacity goes from 32 to 64.
    grow += "b";
    EXPECT_EQ(grow.capacity, 64u);
    EXPECT_EQ(grow.Length(), 32u);
}

// Appending one byte at a time keeps the 32-byte capacity steps, while the
// block underneath grows geometrically: it is reallocated a logarithmic
// number of times, not once per step (which made a 2 MB value take minutes).
TEST(TString, AppendingIsAmortisedConstantTime) {
    // Probe derives from TString only to read the member allocated, the size of the real block,
    // which may exceed capacity.
    struct Probe : TString {
        unsigned Allocated() const { return allocated; }
    };
    Probe s;
    unsigned reallocations = 0;
    unsigned last = 0;
    constexpr unsigned kBytes = 2u * 1024u * 1024u;
    for (unsigned i = 0; i < kBytes; ++i) {
        s += static_cast<char>('a' + i % 26);
        if (s.Allocated() != last) {
            ++reallocations;
            last = s.Allocated();
        }
        // For length L = i + 1, the capacity must be L / 32 * 32 + 32; for example, L = 33 gives
        // 64. The real block may never be smaller than that.
        ASSERT_EQ(s.capacity, (i + 1) / 32 * 32 + 32) << "length " << i + 1;
        ASSERT_GE(s.Allocated(), s.capacity);
    }
    EXPECT_EQ(s.Length(), kBytes);
    EXPECT_EQ(s[kBytes - 1], static_cast<char>('a' + (kBytes - 1) % 26));
    // 2 MiB in 32-byte steps is 65536 capacity changes. Fewer than 40 block changes shows that the
    // block grows by a factor rather than once per step.
    EXPECT_LT(reallocations, 40u);
    // Moved strings take their block along.
    TString moved(static_cast<TString&&>(s));
    moved += "x";
    EXPECT_EQ(moved.Length(), kBytes + 1);
}

// After Clear, capacity returns to 0 and the string can grow again from nothing.
TEST(TString, ClearGivesStorageBack) {
    TString s("hello");
    s.Clear();
    EXPECT_EQ(s.capacity, 0u);
    EXPECT_STREQ(s.c_str(), "");
    s += "again";
    EXPECT_STREQ(s.c_str(), "again");
}

TEST(TString, PrintfGrowsAndReturnsTheFullLength) {
    TString s("ab");
    // Printf replaces "ab" rather than appending to it and returns the new length: 200 'z' plus
    // "-42" makes 203.
    EXPECT_EQ(s.Printf("%s-%d", std::string(200, 'z').c_str(), 42), 203);
    EXPECT_EQ(s.Length(), 203u);
    EXPECT_EQ(std::string(s.c_str()).substr(200), "-42");
    // ConcatPrintf appends two characters and returns the total length, 205, not the number added.
    EXPECT_EQ(s.ConcatPrintf("%c%c", 'x', 'y'), 205);
    EXPECT_EQ(std::string(s.c_str()).substr(203), "xy");
    // A null format empties the string and returns 0.
    EXPECT_EQ(s.Printf(nullptr), 0);
    EXPECT_STREQ(s.c_str(), "");
}

TEST(TString, CopyMoveCompareAndEmbeddedBytes) {
    TString a("abc");
    TString b(a);
    EXPECT_TRUE(a == b);
    // A copy gets its own buffer rather than sharing the source's.
    EXPECT_NE(a.c_str(), b.c_str());
    TString moved(static_cast<TString&&>(b));
    EXPECT_TRUE(moved == "abc");
    // The moved-from string falls back to the shared empty byte with capacity 0.
    EXPECT_EQ(b.capacity, 0u);
    EXPECT_STREQ(b.c_str(), "");

    TString bytes("a\0b", 3);
    EXPECT_EQ(bytes.Length(), 3u);
    // The length-taking constructor keeps the embedded zero, so "a\0b" differs from "a" although
    // both read as "a" as C strings.
    EXPECT_FALSE(bytes == "a") << "comparison covers the whole length";
    EXPECT_TRUE(TString("abc") < TString("abd"));
    // A proper prefix sorts before the longer string.
    EXPECT_TRUE(TString("ab") < TString("abc"));
    EXPECT_TRUE((a + "def") == "abcdef");

    TString self("self");
    // The source points into the string's own buffer, so assignment must read it before
    // overwriting or releasing that buffer.
    self = self.c_str() + 1;
    EXPECT_STREQ(self.c_str(), "elf");
    // Appending a string to itself doubles it, which needs the source length taken before the
    // buffer grows.
    self.Append(self.c_str(), self.Length());
    EXPECT_STREQ(self.c_str(), "elfelf");
}

}  // namespace
