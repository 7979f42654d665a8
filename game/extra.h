// Zubrik::Extra — the falling capsule a destroyed brick may release, and the
// effect it gives when the paddle catches it: slow-down, glue, extend or
// multi-ball, for 15 seconds (multi-ball 10).
//
// The kinds come from the seat's own generator, which the match seeds alike
// for both seats, so a duel hands out the same sequence of extras.
#pragma once

#include "game/game_types.h"

#include "engine/foundation/random.h"
#include "engine/foundation/types.h"

namespace Zubrik {

class PlayerInGame;

enum ExtraKind : u32 {
    ExtraKind_SlowDown = 0,
    ExtraKind_Glue = 1,
    ExtraKind_Extend = 2,
    ExtraKind_MultiBall = 3,
    ExtraKind_None = 4,
};

class Extra {
public:
    explicit Extra(PlayerInGame& player);
    // No capsule, no effect.
    void Reset();
    // The effect ends (on death).
    void DestroyOnDeath();
    // Releases a capsule at the world position `pos` when none falls, the
    // cool-down is over and one roll in four says so; true when released.
    bool Spawn(const float pos[3]);
    // Falls, is caught or lost; runs the effect's clock.
    void Update(float dt);
    bool Falling() const { return kind < ExtraKind_None; }

    u32 kind = ExtraKind_None;
    float pos[3] = {0, 0, 0};
    PlayerInGame& player;
    u32 active_kind = ExtraKind_None;
    float active_time = 0.0f;
    float active_elapsed = 0.0f;
    float cooldown = 0.0f;
    KX::RandomMT random;
};

}  // namespace Zubrik
