/*
 * Checks RandomMT against fixed sequences per seed and checks that equal seeds repeat. The low
 * seed bit is forced, and reseeding restarts the sequence. A seed of 0 chooses a seed that
 * LastSeed reports for replay, and a static replay seed overrides that choice for every generator.
 * RollDices fills its output from the last element backwards and returns the sum. The replay seed
 * is global state, so that test resets it to 0 before finishing.
 */
#include "engine/foundation/random.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using KX::RandomMT;
using KX::u32;

// Returns the next n values in the order Rand gives them.
std::vector<u32> Draw(RandomMT& generator, unsigned n) {
    std::vector<u32> values(n);
    for (u32& v : values)
        v = generator.Rand();
    return values;
}

// Reference values worked out independently from the generator's definition
// (fill from the top down with x *= 69069, one refill, words handed out from
// word 622 down). Positions 623 and 624 straddle the second refill.
TEST(RandomMT, KnownSequencesForFixedSeeds) {
    struct Case {
        u32 seed;
        u32 at0, at1, at2, at622, at623, at624, at1299;
    };
    const Case cases[] = {
        {1, 0xa4862b01, 0xd6f07e9c, 0x14ca94b8, 0x9e41d1eb, 0xa659dfaf, 0xa3b1a313, 0x1a2cf1b},
        {12345, 0xba3fa21b, 0xea4e1244, 0x71137aa7, 0x95dbd8c, 0xfc8455ea, 0xd3edf625, 0x4e0d40b1},
        {0xFFFFFFFF, 0x2cd60994, 0x5ea05c09, 0x9c9ab62d, 0x1611f37e, 0xcfee5fa7, 0x8e0e3219, 0xd49d2f9c},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        RandomMT generator(c.seed);
        // 1300 draws reach well past the refill point, so index 1299 tests a later refill too.
        const std::vector<u32> v = Draw(generator, 1300);
        EXPECT_EQ(v[0], c.at0);
        EXPECT_EQ(v[1], c.at1);
        EXPECT_EQ(v[2], c.at2);
        EXPECT_EQ(v[622], c.at622);
        EXPECT_EQ(v[623], c.at623);
        EXPECT_EQ(v[624], c.at624);
        EXPECT_EQ(v[1299], c.at1299);
        // LastSeed reports the seed as given, not with its low bit forced.
        EXPECT_EQ(generator.LastSeed(), c.seed);
    }
}

TEST(RandomMT, SameSeedSameSequenceAndLowBitIsForced) {
    RandomMT a(42), b(42);
    EXPECT_EQ(Draw(a, 2000), Draw(b, 2000));

    RandomMT two(2), three(3), four(4);
    const std::vector<u32> from_two = Draw(two, 1000);
    // Seeds 2 and 3 match because the low bit is forced to 1, so 2 becomes 3. Seed 4 becomes 5,
    // which differs.
    EXPECT_EQ(from_two, Draw(three, 1000));
    EXPECT_NE(from_two, Draw(four, 1000));

    // Reseeding restarts the sequence.
    RandomMT c(42);
    Draw(c, 700);
    // Reseeding after 700 draws, past a refill, must reset both the state and the read position.
    c.Seed(42);
    RandomMT d(42);
    EXPECT_EQ(Draw(c, 100), Draw(d, 100));
}

TEST(RandomMT, RandomizeSeedsWithTheSeedItReports) {
    // Seed 0 makes the generator pick its own seed, which LastSeed exposes for replay.
    RandomMT timed(0);
    RandomMT replay(1);
    replay.Seed(timed.LastSeed());
    EXPECT_EQ(Draw(timed, 100), Draw(replay, 100));
}

TEST(RandomMT, ReplaySeedReplacesTheClockForEveryGenerator) {
    RandomMT::SetReplaySeed(1234);
    RandomMT first(0);
    RandomMT second(0);
    // Randomize also takes the replay seed while it is set.
    second.Randomize();
    // Cleared before the checks, so later generators choose their own seeds again.
    RandomMT::SetReplaySeed(0);
    RandomMT expected(1234);
    EXPECT_EQ(first.LastSeed(), 1234u);
    EXPECT_EQ(Draw(first, 50), Draw(expected, 50));
    expected.Seed(1234);
    EXPECT_EQ(Draw(second, 50), Draw(expected, 50));
}

TEST(RandomMT, RollDices) {
    // No rolls: 0 and nothing written.
    RandomMT generator(9);
    u32 untouched[3] = {77, 77, 77};
    // With zero rolls nothing is written, and the untouched 77s prove it.
    EXPECT_EQ(generator.RollDices(6, 0, untouched), 0u);
    EXPECT_EQ(untouched[0], 77u);

    // One-sided dice always roll 1.
    EXPECT_EQ(generator.RollDices(1, 25, nullptr), 25u);

    // A die without sides rolls 0 instead of dividing by zero.
    u32 zero_sided[2] = {5, 5};
    // Zero sides writes 0 into each slot and sums to 0.
    EXPECT_EQ(generator.RollDices(0, 2, zero_sided), 0u);
    EXPECT_EQ(zero_sided[0], 0u);
    EXPECT_EQ(zero_sided[1], 0u);

    // Roll i lands in element count - 1 - i, each in 1..sides.
    RandomMT rolling(1234), reference(1234);
    u32 values[5] = {};
    const u32 sum = rolling.RollDices(6, 5, values);
    u32 expected_sum = 0;
    for (unsigned i = 0; i < 5; ++i) {
        // Each roll is Rand() % sides + 1; a draw of 13 gives 13 % 6 + 1 = 2.
        const u32 roll = reference.Rand() % 6 + 1;
        EXPECT_EQ(values[4 - i], roll);
        EXPECT_GE(values[4 - i], 1u);
        EXPECT_LE(values[4 - i], 6u);
        expected_sum += roll;
    }
    EXPECT_EQ(sum, expected_sum);
}

TEST(RandomMT, BuiltInGeneratorIsUsable) {
    const u32 first = KX::BuiltInRandomGenerator.Rand();
    bool changed = false;
    // Nine draws that all equal the first would fail the test; the shared generator must already
    // be seeded.
    for (int i = 0; i < 8 && !changed; ++i)
        changed = KX::BuiltInRandomGenerator.Rand() != first;
    EXPECT_TRUE(changed);
}

}  // namespace
