/*
 * Runs one seat's falling capsule and its timed effect: Spawn releases one on a one-in-four roll,
 * and Update drops it, turns a paddle catch into the active effect and ends that effect when its
 * clock runs out.
 */
#include "game/extra.h"

#include <cmath>

#include "game/player_data.h"
#include "game/player_in_game.h"

namespace Zubrik {

Extra::Extra(PlayerInGame& p) : player(p), random(0) {}

void Extra::Reset() {
    kind = active_kind = ExtraKind_None;
    active_elapsed = 0.0f;
}

void Extra::DestroyOnDeath() {
    active_kind = ExtraKind_None;
    active_elapsed = 0.0f;
}

bool Extra::Spawn(const float at[3]) {
    // Rand() & 3 equals 1 for one value in four, so a spawn passes the roll a quarter of the time.
    if (kind != ExtraKind_None || cooldown > 0.0f || (KX::BuiltInRandomGenerator.Rand() & 3) != 1)
        return false;
    kind = random.Rand() & 3;
    pos[0] = at[0];
    pos[1] = at[1];
    pos[2] = 1.5f;
    player.BlitQuiet(player.extra_world, player.host.ExtraModel(kind));
    return true;
}

void Extra::Update(float dt) {
    cooldown -= dt;
    if (active_kind != ExtraKind_None) {
        active_time -= dt;
        // Expiry switches multi-ball off whatever the effect's kind was.
        if (active_time < 0.0f) {
            player.ActivateMultiBalls(false);
            active_kind = ExtraKind_None;
        }
        active_elapsed += dt;
    }
    if (kind == ExtraKind_None)
        return;
    pos[1] -= 8.0f * dt;
    // Caught within 1.5 above the paddle line and horizontally within 2.5 times the paddle scale,
    // e.g. 5 units at scale 2.
    if (pos[1] < player.paddle_y + 1.5f &&
        std::fabs(pos[0] - player.paddle_x) < 2.5f * player.paddle_scale) {
        active_kind = kind;
        player.players.achievement_info.CollectedExtra(*player.player, kind);
        kind = ExtraKind_None;
        // The two-second cool-down blocks the next Spawn.
        cooldown = 2.0f;
        active_time = 15.0f;
        active_elapsed = 0.0f;
        player.BurstWorld(player.extra_world);
        player.player->AddScore(200, false);
        switch (active_kind) {
        case ExtraKind_Extend:
            player.TriggerSound(InGameSound_PlayerGrow, 0.05f);
            player.ActivateMultiBalls(false);
            break;
        case ExtraKind_MultiBall:
            active_time = 10.0f;
            player.ActivateMultiBalls(true);
            break;
        default:
            player.ActivateMultiBalls(false);
            break;
        }
        return;
    }
    if (pos[1] < -15.0f) {
        kind = ExtraKind_None;
        player.extra_world.DestroyAllVoxels();
    }
}

}  // namespace Zubrik
