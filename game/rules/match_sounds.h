// The sounds of a match, by the id the rules report them with; the match
// plays the resource of the same index in kInGameSoundNames.
#pragma once

#include "game/base/game_types.h"

namespace Zubrik {

enum InGameSound : u32 {
    InGameSound_Die = 0,
    InGameSound_BallBrick,
    InGameSound_BallBrickExtra,
    InGameSound_BallEnemy,
    InGameSound_BallPlayer,
    InGameSound_BallPlayerGlue,
    InGameSound_LevelExit,
    InGameSound_LaserOn,
    InGameSound_LaserSolid,
    InGameSound_Explode,
    InGameSound_Appear,
    InGameSound_PlayerGrow,
    InGameSound_EvilLaugh,
    InGameSound_BallSolid,
    InGameSound_Count
};

// The resource names of the sounds, in InGameSound order.
extern const char* const kInGameSoundNames[InGameSound_Count];

// Seconds before the same sound of a seat may play again.
constexpr float kSoundCooldown = 0.05f;

}  // namespace Zubrik
