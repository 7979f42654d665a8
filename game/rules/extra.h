// Zubrik::Extra — the falling capsule a destroyed brick may release, and the
// effect it gives when the paddle catches it: slow-down, glue, extend or
// multi-ball, for 15 seconds (multi-ball 10).
//
// The kinds come from the seat's own generator, which the match seeds alike
// for both seats, so a duel hands out the same sequence of extras.
//
// The extra reads only the paddle (ExtraPaddle) and changes only itself;
// each Update reports what happened (ExtraOutcome) for the seat to apply:
// the effect that ran out, the capsule caught, the capsule lost.
#pragma once

#include "game/base/game_types.h"

#include "engine/foundation/random.h"
#include "engine/foundation/types.h"

namespace Zubrik {

enum ExtraKind : u32 {
    ExtraKind_SlowDown = 0,
    ExtraKind_Glue = 1,
    ExtraKind_Extend = 2,
    ExtraKind_MultiBall = 3,
    ExtraKind_None = 4,
};

// Where the paddle is, as a falling capsule sees it.
struct ExtraPaddle {
    float x;      // centre, world units
    float y;      // height, world units
    float scale;  // width factor (1 = normal)
};

// What one Update of the extra did, in the order the seat applies it.
struct ExtraOutcome {
    bool effect_ended = false;     // the active effect ran out
    u32 caught = ExtraKind_None;   // the kind of a capsule the paddle caught
    bool lost = false;             // the capsule fell past the paddle
};

class Extra {
public:
    Extra();
    // No capsule, no effect.
    void Reset();
    // The effect ends (on death).
    void DestroyOnDeath();
    // Releases a capsule at the world position `pos` when none falls, the
    // cool-down is over and one roll in four says so; true when released
    // (`kind` is then the capsule's).
    bool Spawn(const float pos[3]);
    // Falls `dt` seconds, is caught or lost; runs the effect's clock. A
    // caught capsule's effect starts at once (active_kind, active_time).
    ExtraOutcome Update(float dt, const ExtraPaddle& paddle);
    bool Falling() const { return kind < ExtraKind_None; }

    u32 kind = ExtraKind_None;
    float pos[3] = {0, 0, 0};
    u32 active_kind = ExtraKind_None;
    float active_time = 0.0f;
    float active_elapsed = 0.0f;
    float cooldown = 0.0f;
    KX::RandomMT random;
};

}  // namespace Zubrik
