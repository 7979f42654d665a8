// KX::RandomMT — the engine's Mersenne-Twister generator (MT19937 recurrence
// and tempering), and its process-wide instance KX::BuiltInRandomGenerator.
//
// Seeding differs from the published generator: the state is filled from the
// top down by a multiplicative congruential sequence, and words are handed out
// from the top of the state down. Sequences are therefore reproducible for a
// seed but not those of other MT19937 implementations. Not thread-safe.
#pragma once

#include "engine/foundation/types.h"

namespace KX {

class RandomMT {
public:
    static constexpr u32 kStateWords = 624;

    // Seed 0: Randomize(); any other seed: Seed(seed).
    explicit RandomMT(u32 seed = 0);

    // Deterministic start: two generators given the same seed produce the same
    // numbers. The lowest bit of the seed is forced to 1, so seeds 2 and 3
    // give the same sequence.
    void Seed(u32 seed);

    // Seeds the C library's generator with the current time in seconds, draws
    // one C library number and seeds with it. While a replay seed is set
    // (SetReplaySeed), seeds with that instead, so runs can be repeated.
    void Randomize();

    // Makes every later Randomize() of every generator use `seed` in place of
    // the clock (replays, tests, bug reports); 0 returns to the clock.
    static void SetReplaySeed(u32 seed);

    // The next 32-bit number.
    u32 Rand();

    // Sum of `count` rolls of a die with `sides` sides, each (Rand() mod
    // sides) + 1. When `values` is not null it receives the rolls, roll i
    // (counted from 0) in element count - 1 - i; it must have room for
    // `count` values. 0 when count is 0. A die without sides rolls 0.
    u32 RollDices(u32 sides, u32 count, u32* values);

    // The last seed given to Seed or drawn by Randomize.
    u32 LastSeed() const { return last_seed; }

private:
    void Refill();

    static u32 replay_seed;  // 0: Randomize() uses the clock

    u32 remaining = 0;  // state words not yet handed out; 0 forces a refill
    u32 last_seed = 0;
    u32 state[kStateWords];
};

// The process-wide generator, time-seeded when the program starts; used by
// layouts, particle effects, the score service and the game.
extern RandomMT BuiltInRandomGenerator;

}  // namespace KX
