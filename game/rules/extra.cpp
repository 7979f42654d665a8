/*
 * Runs one seat's extra: Spawn may release a capsule at a brick's position, and each Update counts
 * down the cool-down and any running effect, then drops the capsule and either starts its effect
 * when the paddle catches it or reports it lost. Spawn refuses while a capsule falls or the
 * cool-down runs.
 */
#include "game/rules/extra.h"

#include <cmath>

#include "game/rules/field_geometry.h"

namespace Zubrik {

namespace {

// Capsules fall this fast, world units per second, and are gone below
// kLostBelow.
constexpr float kFallSpeed = 8.0f;
constexpr float kLostBelow = -15.0f;
// Seconds an effect lasts (multi-ball shorter), and before the next capsule.
constexpr float kEffectTime = 15.0f;
constexpr float kMultiBallTime = 10.0f;
constexpr float kCooldown = 2.0f;

}  // namespace

Extra::Extra() : random(0) {}

void Extra::Reset() {
    kind = active_kind = ExtraKind_None;
    active_elapsed = 0.0f;
}

void Extra::DestroyOnDeath() {
    active_kind = ExtraKind_None;
    active_elapsed = 0.0f;
}

bool Extra::Spawn(const float at[3]) {
    // The built-in generator decides whether anything drops (low two bits equal to 1, one roll in
    // four); only the kind, 0..3, comes from the seat's own generator.
    if (kind != ExtraKind_None || cooldown > 0.0f || (KX::BuiltInRandomGenerator.Rand() & 3) != 1)
        return false;
    kind = random.Rand() & 3;
    pos[0] = at[0];
    pos[1] = at[1];
    pos[2] = 1.5f;
    return true;
}

ExtraOutcome Extra::Update(float dt, const ExtraPaddle& paddle) {
    ExtraOutcome outcome;
    cooldown -= dt;
    if (active_kind != ExtraKind_None) {
        active_time -= dt;
        // An ending effect and a catch can both happen in one call; effect_ended is set first, and
        // a catch then replaces active_kind.
        if (active_time < 0.0f) {
            outcome.effect_ended = true;
            active_kind = ExtraKind_None;
        }
        active_elapsed += dt;
    }
    if (kind == ExtraKind_None)
        return outcome;
    pos[1] -= kFallSpeed * dt;
    // A catch needs only the capsule below paddle.y + kPaddleBandHigh and within the scaled half
    // width, e.g. ±3.75 units at scale 1.5; there is no lower bound.
    if (pos[1] < paddle.y + Field::kPaddleBandHigh &&
        std::fabs(pos[0] - paddle.x) < Field::kPaddleHalfWidth * paddle.scale) {
        active_kind = kind;
        outcome.caught = kind;
        kind = ExtraKind_None;
        cooldown = kCooldown;
        active_time = active_kind == ExtraKind_MultiBall ? kMultiBallTime : kEffectTime;
        active_elapsed = 0.0f;
        return outcome;
    }
    if (pos[1] < kLostBelow) {
        kind = ExtraKind_None;
        outcome.lost = true;
    }
    return outcome;
}

}  // namespace Zubrik
