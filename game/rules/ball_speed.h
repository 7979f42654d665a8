// How fast a ball travels: one home for the difficulty's base speed, the
// level's bonus as its bricks go, and the slow-down extra.
//
// A ball's speed is a factor (the difficulty's base plus the level's bonus);
// times kCellsPerSecond (or kSlowCellsPerSecond under the slow-down extra) it
// gives cells per second of match time, and the match's time scale (slow
// motion while the laser fires) scales that time.
#pragma once

namespace Zubrik {
namespace BallSpeed {

// Cells a ball travels per second at speed factor 1, and under slow-down.
constexpr float kCellsPerSecond = 9.0f;
constexpr float kSlowCellsPerSecond = 3.6f;

// The base speed factor of difficulty 0 (easy), 1 (normal) or 2 (hard).
inline float ForDifficulty(int difficulty) { return static_cast<float>(difficulty) * 0.5f + 0.8f; }

// The level's bonus: up to 0.2 as its normal bricks go (0 without any).
inline float LevelBonus(unsigned normal_remaining, unsigned normal_total) {
    return normal_total ? 0.2f * (1.0f - static_cast<float>(normal_remaining) / normal_total) : 0.0f;
}

// Cells to travel in `dt` seconds at speed factor `speed` with the match's
// `time_scale`, slowed down or not.
inline float Travel(float speed, float time_scale, float dt, bool slow_down) {
    return speed * time_scale * dt * (slow_down ? kSlowCellsPerSecond : kCellsPerSecond);
}

}  // namespace BallSpeed
}  // namespace Zubrik
