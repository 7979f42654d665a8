/*
 * Implements the generator in three steps. Seed fills the 624-word state from the top down with a
 * multiplicative sequence that starts at seed | 1. Refill applies the twister recurrence to every
 * word in place. Rand hands out tempered words from the top of the state down and refills whenever
 * the count of remaining words reaches zero.
 */
#include "engine/foundation/random.h"

#include <cstdlib>
#include <ctime>

namespace KX {

u32 RandomMT::replay_seed = 0;

// Seed 0 sends construction through Randomize, which uses the clock unless a replay seed is
// already set.
RandomMT BuiltInRandomGenerator(0);

namespace {

constexpr u32 kMiddle = 397;
constexpr u32 kMatrixA = 0x9908B0DFu;
constexpr u32 kUpperMask = 0x80000000u;
constexpr u32 kLowerMask = 0x7FFFFFFFu;

}  // namespace

RandomMT::RandomMT(u32 seed) {
    if (seed == 0)
        Randomize();
    else
        Seed(seed);
}

void RandomMT::Seed(u32 seed) {
    last_seed = seed;
    // Forcing the low bit keeps x odd, and odd times odd stays odd, so no state word is 0, even
    // for a drawn seed of 0.
    u32 x = seed | 1u;
    state[kStateWords - 1] = x;
    for (u32 k = kStateWords - 1; k-- > 0;) {
        x *= 69069u;
        state[k] = x;
    }
    Refill();
    remaining = kStateWords - 1;
}

void RandomMT::SetReplaySeed(u32 seed) {
    replay_seed = seed;
}

void RandomMT::Randomize() {
    if (replay_seed) {
        Seed(replay_seed);
        return;
    }
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    Seed(static_cast<u32>(std::rand()));
}

void RandomMT::Refill() {
    // In ascending order, so words below k + 397 that were renewed in this
    // pass are read renewed, as in the published generator.
    for (u32 k = 0; k < kStateWords; ++k) {
        const u32 y = (state[k] & kUpperMask) | (state[(k + 1) % kStateWords] & kLowerMask);
        state[k] = state[(k + kMiddle) % kStateWords] ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
    }
}

u32 RandomMT::Rand() {
    if (remaining == 0) {
        Refill();
        remaining = kStateWords;
    }
    u32 y = state[--remaining];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

u32 RandomMT::RollDices(u32 sides, u32 count, u32* values) {
    u32 sum = 0;
    for (u32 i = 0; i < count; ++i) {
        // A die without sides would divide by zero; it rolls 0 instead.
        const u32 roll = sides ? Rand() % sides + 1u : 0u;
        if (values)
            values[count - 1 - i] = roll;
        sum += roll;
    }
    return sum;
}

}  // namespace KX
