/*
 * Runs one seat of a match: its level of bricks, its paddle, up to three balls, the laser, the
 * falling extra and the camera, each drawn from voxel worlds. Update runs once per frame in a
 * fixed order: worlds, input and balls, death and the next life, laser, light, shadows, camera and
 * HUD. Ball and laser updates receive the seat itself and call back through the On... methods to
 * break bricks, play sounds and spend energy. Bricks are removed by DestroyBrickAt and Burst,
 * which clear the level cell and then the brick's voxels. OnHitBrick then chooses, from the shared
 * hit_mode set just before, what each removed voxel becomes. In a duel a seat reaches its opponent
 * through host.Seat(seat ^ 1).
 */
#include "game/match/player_in_game.h"

#include <cmath>
#include <cstdio>

#include "engine/foundation/closures.h"
#include "engine/foundation/random.h"
#include "engine/render/ral.h"
#include "engine/voxel/voxel_model.h"
#include "game/rules/ball_speed.h"
#include "game/rules/field_geometry.h"
#include "game/rules/levels.h"
#include "game/rules/player_data.h"

namespace Zubrik {

using KX::RAL;

namespace {

using RemovalMethod = KX::ClosureDispMethod_3R<PlayerInGame, KX::VoxelChunk*, const KX::Voxel2&,
                                               const KX::Vector3D<unsigned>&, bool>;

// A world of one chunk the size of `model` (at least one voxel).
void SizeToModel(KX::VoxelSpace2& world, const KX::VoxelModel* model, const KX::VoxelModel* chunk_model,
                 u32 max_dynamic) {
    // Without a model, or with an empty one, the world is one voxel.
    KX::Vector3D<u32> size{1, 1, 1};
    if (model && model->count)
        size = model->size;
    // The chunk size comes from a second model, so the extra world can use the extra's size with
    // the player model's chunks.
    KX::Vector3D<u32> chunk = size;
    if (chunk_model && chunk_model->count)
        chunk = chunk_model->size;
    // A chunk never exceeds the world.
    chunk = {chunk.x < size.x ? chunk.x : size.x, chunk.y < size.y ? chunk.y : size.y,
             chunk.z < size.z ? chunk.z : size.z};
    // Example: model {12, 10, 2} with chunk model {120, 10, 2} gives a {12, 10, 2} world in one
    // {12, 10, 2} chunk.
    world.SetSize(size, chunk, max_dynamic);
}

}  // namespace

// The seat's PlayerData is an element of players.player picked by the seat number, so seat must
// index a valid element.
PlayerInGame::PlayerInGame(MatchHost& h, Players& p, u32 s)
    : host(h),
      players(p),
      player(&p.player[s]),
      seat(s),
      laser(h.SceneResources()),
      god_light(h.SceneResources()),
      background(h.SceneResources()),
      shadow(h.SceneResources()),
      floating_texts(h.SceneResources(), "font", 16) {
    // A negative cooldown means the sound may play at once; TriggerSound tests for values above 0.
    for (float& c : sound_cooldown)
        c = -1.0f;
    // Seat 1 gets its own spark effect; any other seat gets "sparks1".
    laser.SetSparks(h.CreateParticleEffect(s == 1 ? "sparks2" : "sparks1"));
    floating_texts.scale = 0.04f;
    floating_texts.fade_speed = 2.0f;
    floating_texts.life = 1.5f;
    floating_texts.color = {1.0f, 1.0f, 1.0f, 1.0f};
    floating_texts.velocity = {0.0f, -8.0f, 0.0f};
    // Each ball is reset with its own index, which keeps balls 1 and 2 distinct from the leading
    // ball 0.
    for (u32 i = 0; i < 3; ++i)
        balls[i].Reset(i);
    // Runs last, so the worlds' removal callbacks reach a fully built seat.
    SetupWorlds();
}

PlayerInGame::~PlayerInGame() {
    // Pieces must not reach back into a seat that is going away.
    brick_world.Free();
    // Every world that has a removal callback into this seat is freed.
    paddle_world.Free();
    extra_world.Free();
    for (KX::VoxelSpace2& w : ball_worlds)
        w.Free();
}

// Builds the six voxel worlds and points their removals at this seat; the dynamic_light_scale
// values match the scales Render draws each world with (4/9, 1/6, 1/4).
void PlayerInGame::SetupWorlds() {
    brick_world.hidden_faces = 1;
    // The brick world gets a fixed size and chunk size and room for 4096 dynamic voxels.
    brick_world.SetSize({78, 78, 2}, {18, 9, 2}, 4096);
    brick_world.dynamic_light_scale = {4.0f / 9.0f, 4.0f / 9.0f, 4.0f / 9.0f};
    // Faces the camera never sees.
    for (u32 row = 0; row < brick_world.chunks_per_axis.y; ++row)
        for (u32 column = 0; column < brick_world.chunks_per_axis.x; ++column) {
            // Chunks missing from the grid are skipped.
            KX::VoxelChunk* chunk = brick_world.ChunkAt(column, row, 0);
            if (!chunk)
                continue;
            // Rows below 3 get one hidden-face bit and rows above 3 another; row 3 gets neither.
            // The first column and the columns past 3 get their own bits.
            if (row < 3)
                chunk->hidden_faces |= 0x08;
            if (row > 3)
                chunk->hidden_faces |= 0x10;
            if (column == 0)
                chunk->hidden_faces |= 0x02;
            if (column > 3)
                chunk->hidden_faces |= 0x04;
        }
    // Brick voxels go to OnHitBrick; the paddle, extra and ball worlds all use OnDestroyExtra.
    const RemovalMethod on_brick(this, &PlayerInGame::OnHitBrick);
    brick_world.SetRemoveVoxelCallback(&on_brick);
    const RemovalMethod on_extra(this, &PlayerInGame::OnDestroyExtra);
    // In a duel seat 1 gets player model 1, and every other case gets model 0; model 2 is what the
    // ball worlds are filled with.
    const KX::VoxelModel* paddle = host.PlayerModel(seat == 1 && host.NumPlayers() == 2 ? 1 : 0);
    SizeToModel(paddle_world, paddle, paddle, 512);
    paddle_world.SetRemoveVoxelCallback(&on_extra);
    // The extra world takes extra model 0's size with player model 0's chunk size, clamped by
    // SizeToModel.
    SizeToModel(extra_world, host.ExtraModel(0), host.PlayerModel(0), 512);
    extra_world.dynamic_light_scale = {1.0f / 6.0f, 1.0f / 6.0f, 1.0f / 6.0f};
    extra_world.SetRemoveVoxelCallback(&on_extra);
    for (KX::VoxelSpace2& w : ball_worlds) {
        SizeToModel(w, host.PlayerModel(2), host.PlayerModel(2), 512);
        w.dynamic_light_scale = {0.25f, 0.25f, 0.25f};
        w.SetRemoveVoxelCallback(&on_extra);
    }
    // Set last, so that sizing the worlds reports nothing.
    for (KX::VoxelSpace2* w : {&brick_world, &paddle_world, &extra_world, &ball_worlds[0],
                               &ball_worlds[1], &ball_worlds[2]})
        w->report_removals = true;
}

// Copies a model into a world at the origin. Reporting is off during the blit so voxels it
// replaces do not reach the removal callbacks. A missing model, or one without data, leaves the
// world as it is.
void PlayerInGame::BlitQuiet(KX::VoxelSpace2& world, const KX::VoxelModel* model) {
    if (!model || !model->data)
        return;
    // The previous setting is restored, not forced on.
    const bool reports = world.report_removals;
    world.report_removals = false;
    world.Blit(*model, {0, 0, 0}, {0, 0, 0});
    world.report_removals = reports;
}

// Used when a paddle, extra or ball is destroyed; every voxel of the world turns into a flying
// piece through the callback.
void PlayerInGame::BurstWorld(KX::VoxelSpace2& world) {
    // Every voxel goes through the removal callback and bursts.
    const bool reports = world.report_removals;
    world.report_removals = true;
    world.ClearBySet();
    // Restores the world's previous reporting setting.
    world.report_removals = reports;
}

// Restarts the current level for this seat. Every world is emptied with reporting off so nothing
// bursts, and then the level is loaded again.
void PlayerInGame::TryAgain() {
    for (KX::VoxelSpace2* w : {&brick_world, &paddle_world, &extra_world, &ball_worlds[0],
                               &ball_worlds[1], &ball_worlds[2]}) {
        w->report_removals = false;
        w->Clear();
        w->report_removals = true;
    }
    // When there is no catalogue, or ToLevel fails, the brick world stays empty and the shadow is
    // cleared.
    Levels* levels = host.LevelCatalogue();
    level.Clear();
    if (levels && levels->ToLevel(level)) {
        brick_world.report_removals = false;
        // The bricks are filled in silently, and the shadow is cast only once the world holds
        // them.
        level.FillWorld(brick_world);
        brick_world.report_removals = true;
        shadow.CastFromWorld(brick_world);
    } else {
        shadow.Clear();
    }
    background.Reset();
    // All sound cooldowns go back to "may play".
    for (float& c : sound_cooldown)
        c = -1.0f;
    player->NewGame(false);
    players.NewGame(false);
    // Rebuilding the voxels before Resurrect leaves ball 0 filled and balls 1 and 2 empty.
    RecreatePlayerVoxels();
    Resurrect();
    win_timer = 0.0f;
    longest_idle = 0.0f;
    lives_lost = 0;
}

// Refills the paddle world and ball 0's world from their models, with reporting off so the old
// voxels do not burst. Balls 1 and 2 stay empty until ActivateMultiBalls fills them.
void PlayerInGame::RecreatePlayerVoxels() {
    for (KX::VoxelSpace2* w : {&paddle_world, &ball_worlds[0], &ball_worlds[1], &ball_worlds[2]})
        w->report_removals = false;
    paddle_world.Clear();
    BlitQuiet(paddle_world, host.PlayerModel(seat == 1 && host.NumPlayers() == 2 ? 1 : 0));
    ball_worlds[0].Clear();
    BlitQuiet(ball_worlds[0], host.PlayerModel(2));
    ball_worlds[1].Clear();
    ball_worlds[2].Clear();
    for (KX::VoxelSpace2* w : {&paddle_world, &ball_worlds[0], &ball_worlds[1], &ball_worlds[2]})
        w->report_removals = true;
    for (u32 i = 0; i < 3; ++i)
        balls[i].Reset(i);
    // Ball shadows here use the current drop_offset; WaitForNextLife calls this during the last
    // half second of a death, when that offset is not 0.
    shadow.UpdateBallShadows(balls, drop_offset);
    balls_released = false;
    paddle_x = 0.0f;
    paddle_y = Field::kPaddleY;
    floating_texts.Clear();
}

// Starts a new life: it resets balls, laser, light, camera, extra, paddle size and timers, but
// leaves the voxel worlds alone.
void PlayerInGame::Resurrect() {
    for (u32 i = 0; i < 3; ++i)
        balls[i].Reset(i);
    shadow.UpdateBallShadows(balls, 0.0f);
    balls_released = false;
    laser.Reset();
    floating_texts.Clear();
    god_light.Reset();
    last_ball = 0;
    paddle_x = 0.0f;
    paddle_y = Field::kPaddleY;
    // A paddle that was widened by the extend extra goes straight back to width 1.
    paddle_scale = 1.0f;
    camera.Reset();
    extra.Reset();
    extra.cooldown = 0.0f;
    death_timer = 0.0f;
    time_scale = 1.0f;
    laser_bricks = 0;
    transfer_timer = 0.0f;
    transfer_count = 0;
    // -1 means no pending release; Play only releases balls when release is above 0.
    release = -1.0f;
    UpdateEnergyUI();
}

// Plays a sound unless it is still cooling down; out-of-range ids are refused. For example, with a
// cooldown of 0.1 and frames of 0.016 s, Update lowers it to 0.084 a frame later, so the same
// sound is refused for about six more frames.
bool PlayerInGame::TriggerSound(u32 sound, float cooldown) {
    if (sound >= InGameSound_Count || sound_cooldown[sound] > 0.0f)
        return false;
    sound_cooldown[sound] = cooldown;
    host.PlaySound(seat, sound);
    return true;
}

// Ends a life: the extra is dropped and the paddle, extra and every ball world burst into pieces.
// WaitForNextLife then counts death_timer down from 3 seconds.
void PlayerInGame::Die() {
    player->Die();
    ++lives_lost;
    TriggerSound(InGameSound_Die, kSoundCooldown);
    extra.kind = ExtraKind_None;
    extra.DestroyOnDeath();
    death_timer = 3.0f;
    BurstWorld(paddle_world);
    BurstWorld(extra_world);
    for (KX::VoxelSpace2& w : ball_worlds)
        BurstWorld(w);
}

// Turns the extra balls on or off around the leading ball, which is the first active one, or ball
// 0 when none is active.
void PlayerInGame::ActivateMultiBalls(bool on) {
    u32 leading = 0;
    for (u32 i = 0; i < 3; ++i)
        if (balls[i].active) {
            leading = i;
            break;
        }
    // When turned off, every other active ball is destroyed and its voxels burst, so only the
    // leading ball stays.
    if (!on) {
        for (u32 i = 0; i < 3; ++i)
            if (i != leading && balls[i].active) {
                balls[i].Destroy();
                BurstWorld(ball_worlds[i]);
            }
        return;
    }
    // The position is copied first, so every new ball starts where the leading ball is.
    const float from[2] = {balls[leading].pos[0], balls[leading].pos[1]};
    for (u32 i = 0; i < 3; ++i) {
        if (balls[i].active)
            continue;
        // An inactive ball's world is refilled before the ball starts. For example, with balls 0
        // and 2 active, only ball 1 is filled and set off from ball 0's position.
        BlitQuiet(ball_worlds[i], host.PlayerModel(2));
        balls[i].Multiball(from);
    }
}

BallField PlayerInGame::FieldForBalls() const {
    // Balls stick to the paddle only while the glue extra is the active one.
    return BallField{level, paddle_x, paddle_y, paddle_scale, extra.active_kind == ExtraKind_Glue};
}

LaserField PlayerInGame::FieldForLaser() {
    return LaserField{level, paddle_x, paddle_y, player->dead, player->energy};
}

void PlayerInGame::OnBallHitBrick(const Ball& ball, u32 column, u32 row) { DestroyBrickAt(column, row, &ball); }

void PlayerInGame::OnBallSound(u32 sound) { TriggerSound(sound, kSoundCooldown); }

// While a ball moves, hit_mode 1 lets the hole it makes remove only rubble voxels (see
// OnHitBrick), and that rubble turns into debris.
void PlayerInGame::OnBallMoved(const Ball& ball) {
    hit_mode = 1;
    brick_world.MakeHole({static_cast<int>(ball.voxel_pos[0]), static_cast<int>(ball.voxel_pos[1]), 0},
                         4, true);
}

void PlayerInGame::OnLaserBurntBrick(u32 column, u32 row) { DestroyBrickAt(column, row, nullptr); }

void PlayerInGame::OnLaserEnergyUsed(float amount) {
    player->ConsumeEnergy(amount);
    // Removals while the beam burns leave only rubble in its way.
    hit_mode = 3;
}

// Uses whatever hit_mode the last step set, because this method does not set one.
void PlayerInGame::OnLaserCarve(int x, int y) { brick_world.MakeHole({x, y, 0}, 3, false); }

// Each collected debris piece is worth 1 point and 0.002 energy.
void PlayerInGame::OnDebrisCollected() {
    player->AddScore(1, false);
    player->AddEnergy(0.002f);
}

// Destroys one brick by level cell. A ball passed in means the ball hit it; null means the laser
// burnt it. Empty or missing cells do nothing.
void PlayerInGame::DestroyBrickAt(u32 column, u32 row, const Ball* ball) {
    Cell* cell = level.GetCell(column, row);
    if (!cell || cell->type == CellType_Empty)
        return;
    // The cell's value is read before it is cleared; its top byte is the voxel id shared by all of
    // that brick's voxels.
    const u32 value = cell->value;
    const bool hard = cell->type == CellType_Hard;
    // A hard brick is worth 300 points and a normal one 100. The text shows what AddScore returns,
    // and only in single-player games.
    const u32 points = player->AddScore(hard ? 300 : 100, true);
    if (host.NumPlayers() == 1) {
        char text[16];
        std::snprintf(text, sizeof(text), "%u", points);
        floating_texts.Spawn(text, KX::Vector3D<float>(static_cast<float>(column), static_cast<float>(row), 0.0f));
    }
    level.Set(column, row, 0, 0);
    // The cell is cleared first and hit_mode 0 is set, so each removed voxel flies off as a brick
    // piece.
    hit_mode = 0;
    brick_world.DestroyAllVoxelsWithID(static_cast<u8>(value >> 24));
    // A ball hit may spawn an extra at the ball's world position. It returns before the laser-only
    // achievements, the explode sound and brick sending.
    if (ball) {
        const float at[3] = {ball->world_pos[0], ball->world_pos[1], ball->world_pos[2]};
        if (extra.Spawn(at)) {
            BlitQuiet(extra_world, host.ExtraModel(extra.kind));
            TriggerSound(InGameSound_BallBrickExtra, kSoundCooldown);
        } else {
            TriggerSound(InGameSound_BallBrick, kSoundCooldown);
        }
        return;
    }
    if (hard)
        players.achievement_info.ShotHardBrick(*player);
    else
        players.achievement_info.ShotNormalBrick(*player);
    TriggerSound(InGameSound_Explode, kSoundCooldown);
    // Laser bricks are counted over a life. In a duel every second one is sent on: counts 2, 4 and
    // 6 send, counts 1, 3 and 5 do not.
    ++laser_bricks;
    if (host.NumPlayers() == 2 && !(laser_bricks & 1))
        SendBrickToOpponent(column, row, value);
}

// Recreates a burnt brick in the opponent's level. The opponent's level picks the spot and writes
// it back into c and r, and the shadow and sound use that spot.
void PlayerInGame::SendBrickToOpponent(u32 column, u32 row, u32 value) {
    PlayerInGame* opponent = host.Seat(seat ^ 1);
    if (!opponent)
        return;
    u32 c = column, r = row;
    if (!opponent->level.RecreateAtSemiRandomPosition(c, r, value, &opponent->brick_world))
        return;
    opponent->shadow.CastBrick(c, r);
    opponent->TriggerSound(InGameSound_Appear, kSoundCooldown);
    // transfer_timer restarts with the first send of a run and grows in Play during duels only.
    if (transfer_count == 0)
        transfer_timer = 0.0f;
    // Three bricks sent within four seconds earn a laugh.
    if (++transfer_count == 3) {
        if (transfer_timer < 4.0f)
            TriggerSound(InGameSound_EvilLaugh, kSoundCooldown);
        // After the third send the run starts over, whether it was fast enough or not.
        transfer_count = 0;
        transfer_timer = 0.0f;
    }
}

// Destroys up to `count` random bricks and returns how many it destroyed, which can be fewer.
// Candidates are drawn without repeats by swapping the pick with the last entry.
u32 PlayerInGame::Burst(u32 count) {
    std::vector<std::pair<u32, u32>> bricks;
    for (u32 row = 0; row < Level::kRows; ++row)
        for (u32 column = 0; column < Level::kColumns; ++column) {
            const Cell* cell = level.GetCell(column, row);
            if (cell->type == CellType_Normal || cell->type == CellType_Hard)
                bricks.emplace_back(column, row);
        }
    u32 destroyed = 0;
    while (destroyed < count && !bricks.empty()) {
        // Random01() * size could reach size itself; the min keeps the pick inside the list.
        const std::size_t pick = std::min(bricks.size() - 1, static_cast<std::size_t>(Random01() * bricks.size()));
        const u32 column = bricks[pick].first, row = bricks[pick].second;
        bricks[pick] = bricks.back();
        bricks.pop_back();
        const Cell* cell = level.GetCell(column, row);
        // A normal brick is skipped while normal_remaining is 1 or less. The skipped brick is not
        // counted, but it still uses up its draw.
        if (cell->type == CellType_Normal && level.normal_remaining <= 1)
            continue;
        const u8 id = static_cast<u8>(cell->value >> 24);
        level.Set(column, row, 0, 0);
        hit_mode = 0;
        brick_world.DestroyAllVoxelsWithID(id);
        ++destroyed;
    }
    return destroyed;
}

// Removal callback of the brick world. The voxel's position is the chunk origin plus the local
// offset, and hit_mode, set by whoever started the removal, picks the effect.
bool PlayerInGame::OnHitBrick(KX::VoxelChunk* chunk, const KX::Voxel2& voxel,
                              const KX::Vector3D<unsigned>& local) {
    const float x = static_cast<float>(chunk->origin.x + local.x);
    const float y = static_cast<float>(chunk->origin.y + local.y);
    const float z = static_cast<float>(chunk->origin.z + local.z);
    const bool rubble = (voxel.value >> 24) == kRubbleID;
    // The number of dynamic voxels already in the world picks the debris frame: 13 gives frame 13
    // & 7 = 5.
    u32 debris_frame = static_cast<u32>(brick_world.dynamic_voxels.count);
    switch (hit_mode) {
    // Mode 0, a destroyed brick: every voxel becomes a flying brick piece centred on its cell, and
    // the shadow records whether rubble or brick went.
    case 0:
        brick_world.AddDynamicVoxel(
            new DynamicVoxel_Brick1(*this, x + 0.5f, y + 0.5f, z, voxel.value));
        shadow.Set(static_cast<u32>(x), static_cast<u32>(y),
                   rubble ? ShadowType_RubbleRemove : ShadowType_BrickRemove);
        return true;
    case 1:
    case 2:
        // Mode 1, a moving ball, returns false for brick voxels; mode 2, the win sequence, turns
        // every voxel into debris.
        if (!rubble && hit_mode == 1)
            return false;
        shadow.Set(static_cast<u32>(x), static_cast<u32>(y), ShadowType_RubbleRemove);
        brick_world.AddDynamicVoxel(
            new DynamicVoxel_Debris(*this, x, y, z, voxel.value, debris_frame & 7));
        return true;
    // Mode 3, the laser, returns false for brick voxels and removes rubble with no flying piece.
    case 3:
        if (!rubble)
            return false;
        shadow.Set(static_cast<u32>(x), static_cast<u32>(y), ShadowType_RubbleRemove);
        return true;
    default:
        return true;
    }
}

// Removal callback of the paddle, extra and ball worlds: every removed voxel becomes a flying
// piece in the world that owns its chunk.
bool PlayerInGame::OnDestroyExtra(KX::VoxelChunk* chunk, const KX::Voxel2& voxel,
                                  const KX::Vector3D<unsigned>& local) {
    KX::VoxelSpace2* world = chunk->space;
    if (world)
        world->AddDynamicVoxel(new DynamicVoxel_Extra(
            static_cast<float>(chunk->origin.x + local.x), static_cast<float>(chunk->origin.y + local.y),
            static_cast<float>(chunk->origin.z + local.z), voxel.value));
    return true;
}

// Writes this seat's HUD variables. Single player: lives, score and energy. Duel: the wins as "own
// : other", for example "3 : 1" to seat 0's "score" and "1 : 3" to seat 1's "score2", plus energy
// per seat.
void PlayerInGame::UpdateEnergyUI() {
    char text[32];
    if (host.NumPlayers() == 1) {
        std::snprintf(text, sizeof(text), "%d", player->lives);
        host.SetHudVariable("lifes1", text);
        std::snprintf(text, sizeof(text), "%u", player->score);
        host.SetHudVariable("score", text);
        std::snprintf(text, sizeof(text), "%f", player->energy);
        host.SetHudVariable("energy1", text);
        return;
    }
    const PlayerData& other = players.player[seat ^ 1];
    std::snprintf(text, sizeof(text), "%u : %u", static_cast<unsigned>(player->wins),
                  static_cast<unsigned>(other.wins));
    host.SetHudVariable(seat == 0 ? "score" : "score2", text);
    std::snprintf(text, sizeof(text), "%f", player->energy);
    host.SetHudVariable(seat == 0 ? "energy1" : "energy2", text);
}

void PlayerInGame::ForceStopLaserSfx() {
    host.StopSound(seat, InGameSound_LaserOn);
    host.StopSound(seat, InGameSound_LaserSolid);
    // The flag makes UpdateLaserSounds decide again next frame, even if the beam has not changed.
    laser_sfx_stopped = true;
}

void PlayerInGame::Sleep() { ForceStopLaserSfx(); }

// t drives the camera's matrix effect. s is the already slowed time step, and when s reaches 0 the
// bricks, extra and laser stop moving.
void PlayerInGame::FocusWinningBrick(float t, float s) {
    camera.intensity_target = 120.0f;
    camera.MatrixEffect(20.0f * t, 20.0f);
    camera.target[0] = 0.0f;
    camera.target[1] = 0.0f;
    camera.target[2] = 3.0f;
    camera.Update(s);
    if (s > 0.0f) {
        brick_world.Update(0.05f * s);
        extra_world.Update(0.1f * s);
        laser.Update(0.5f * s, FieldForLaser(), false, *this);
    }
}

// Runs every frame for the seat that won the round; win_timer counts its time.
void PlayerInGame::WinSequence(float dt) {
    // One-off start, while win_timer is still 0: the bricks fly apart, the extra goes silently,
    // and the right panel and achievements are started.
    if (win_timer <= 0.0f) {
        floating_texts.Clear();
        hit_mode = 0;
        brick_world.ClearBySet();
        extra_world.report_removals = false;
        extra_world.Clear();
        extra_world.report_removals = true;
        extra.kind = ExtraKind_None;
        // The remaining normal bricks are read before the level is cleared; in a duel the
        // opponent's count is compared, 0 without an opponent.
        const u32 a = level.normal_remaining;
        Levels* levels = host.LevelCatalogue();
        const u32 last = levels ? levels->LastLevel() : 0;
        if (host.NumPlayers() == 2) {
            PlayerInGame* opponent = host.Seat(seat ^ 1);
            const u32 b = opponent ? opponent->level.normal_remaining : 0;
            level.Clear();
            host.ChangeToSubState(StateID_WinLose2p);
            players.achievement_info.FinishedLevel(*player, last, a, b, host.Difficulty());
        } else {
            const bool blank = level.IsBlank();
            level.Clear();
            host.ChangeToSubState(StateID_Win1p);
            players.achievement_info.FinishedLevel(*player, last, a, !blank, host.Difficulty());
            TriggerLevelAchievements();
        }
        TriggerSound(InGameSound_LevelExit, kSoundCooldown);
    }
    // From then on, every frame turns whatever the brick world holds into debris.
    hit_mode = 2;
    brick_world.ClearBySet();
    win_timer += dt;
    // The sequence slows down linearly: at t = 2 s the step is 0.6 * dt, and from t = 5 s on it is
    // 0.
    const float slow = 1.0f - 0.2f * win_timer;
    FocusWinningBrick(win_timer, (slow > 0.0f ? slow : 0.0f) * dt);
    host.NextLevel();
    god_light.Update(dt, paddle_x, paddle_scale, false);
}

void PlayerInGame::TriggerLevelAchievements() {
    // Winning level L earns "level 1 cleared" .. "level L cleared"
    // (achievements 0 .. L - 1; there are kLevelCompletionAchievements of
    // them, the later levels earn all). The last level's is earned here too:
    // the score service's replies never mark anything earned.
    const Levels* levels = host.LevelCatalogue();
    // Without a catalogue current is 0, and nothing is earned; without a sink nothing is sent
    // either.
    const u32 current = levels ? levels->current_level : 0;
    const u32 earned = current < kLevelCompletionAchievements ? current : kLevelCompletionAchievements;
    if (players.achievement_sink)
        for (u32 i = 0; i < earned; ++i)
            players.achievement_sink->TriggerAchievement(i);
}

// One frame of the seat. Triangle counts are added to the caller's counters, not reset.
void PlayerInGame::Update(float dt, u32& static_triangles, u32& dynamic_triangles) {
    for (float& c : sound_cooldown)
        c -= dt;
    player->Update(dt);
    floating_texts.Update(dt);
    UpdatePaddleWidth(dt);
    // These run in every phase, the win sequence included.
    UpdateTimeScale(dt);
    // A round winner ends the play.
    if (players.winner) {
        // Only the winning seat runs the win sequence; the other seat only refreshes its HUD.
        if (players.winner == player)
            WinSequence(dt);
        UpdateEnergyUI();
        return;
    }
    UpdateWorlds(dt, static_triangles, dynamic_triangles);
    // fire is cleared before Play, so it only holds this frame's key press.
    fire = false;
    if (!player->dead)
        Play(dt);
    // A seat that was resurrected this frame skips the rest of the frame.
    if (WaitForNextLife(dt))
        return;
    UpdatePaddleVoxel();
    FireLaser(dt);
    UpdateLaserSounds();
    god_light.Update(dt, paddle_x, paddle_scale, !laser.On() && !player->dead);
    // During the last half second of a death the paddle and balls are drawn offset: -5 at
    // death_timer 0.5, down to 0 as it reaches 0.
    drop_offset = player->dead && death_timer <= 0.5f ? -10.0f * death_timer : 0.0f;
    shadow.UpdateBallShadows(balls, drop_offset);
    level.Update(dt);
    UpdateCamera(dt);
    UpdateEnergyUI();
}

// Example: at 60 frames a second the width grows by about 0.083 per frame and goes from 1 to 2 in
// 0.2 s; without the extra it shrinks back at the same rate.
void PlayerInGame::UpdatePaddleWidth(float dt) {
    // The extend extra widens the paddle to twice its width, 5 per second.
    if (extra.active_kind == ExtraKind_Extend) {
        paddle_scale += 5.0f * dt;
        if (paddle_scale > 2.0f)
            paddle_scale = 2.0f;
    } else if (paddle_scale > 1.0f) {
        paddle_scale -= 5.0f * dt;
        if (paddle_scale < 1.0f)
            paddle_scale = 1.0f;
    }
}

// The scale eases towards its target each frame: at 1.0 with the laser on and dt 0.02 it becomes 1
// + 5 * (0.2 - 1) * 0.02 = 0.92.
void PlayerInGame::UpdateTimeScale(float dt) {
    // Slow motion (a fifth of the speed) while the laser fires.
    if (laser.On())
        time_scale += 5.0f * (0.2f - time_scale) * dt;
    else
        time_scale += 2.0f * (1.0f - time_scale) * dt;
}

void PlayerInGame::UpdateWorlds(float dt, u32& static_triangles, u32& dynamic_triangles) {
    // The flying voxels move in the match's time.
    for (KX::VoxelSpace2* w : {&brick_world, &paddle_world, &extra_world, &ball_worlds[0],
                               &ball_worlds[1], &ball_worlds[2]}) {
        w->Update(dt * time_scale);
        static_triangles += w->rendered_triangles;
        dynamic_triangles += w->rendered_dynamic_triangles;
    }
}

// Active play. A cleared level makes this seat the winner, and Update starts the win sequence on
// the next frame.
void PlayerInGame::Play(float dt) {
    if (level.cleared) {
        players.SetWinner(player);
        win_timer = 0.0f;
    }
    if (host.NumPlayers() == 2)
        transfer_timer += dt;
    const SeatControls controls = host.Controls(seat);
    // The laser key (and a launch request) sets the release variable,
    // which frees every glued ball, also one the glue extra caught.
    if (controls.release || controls.fire)
        release = 1.0f;
    // The release is used up in the same frame it was set.
    if (release > 0.0f) {
        release = 0.0f;
        for (Ball& b : balls)
            b.Release();
        balls_released = true;
    }
    SteerPaddle(controls, dt);
    if (controls.fire)
        fire = true;
    // The extra's outcome is applied before the balls move, so a multi-ball caught this frame
    // already moves its new balls.
    ApplyExtra(extra.Update(dt, ExtraPaddle{paddle_x, paddle_y, paddle_scale}));
    MoveBalls(dt);
}

// Moves the paddle along its axis by mouse and keys, then clamps it inside the field.
void PlayerInGame::SteerPaddle(const SeatControls& controls, float dt) {
    // The duel's fields are turned: up and down steer along the paddle.
    const bool duel = host.NumPlayers() == 2;
    paddle_x += controls.mouse_motion * host.MouseSpeed() * dt * (duel ? 1.4f : 1.0f);
    // Of two held keys, the minus direction wins.
    const bool minus = duel ? controls.up : controls.left;
    const bool plus = duel ? controls.down : controls.right;
    // Keys move the paddle 25 world units a second.
    if (minus)
        paddle_x -= 25.0f * dt;
    else if (plus)
        paddle_x += 25.0f * dt;
    // A wider paddle has less room: at paddle_scale 2 the limit shrinks by two half widths instead
    // of one.
    const float limit = Field::kPaddleTravel - Field::kPaddleHalfWidth * paddle_scale;
    if (paddle_x < -limit)
        paddle_x = -limit;
    if (paddle_x > limit)
        paddle_x = limit;
}

// Applies what the extra's update reported: the end of an effect, a caught extra, or one that was
// lost.
void PlayerInGame::ApplyExtra(const ExtraOutcome& outcome) {
    if (outcome.effect_ended)
        ActivateMultiBalls(false);
    if (outcome.caught != ExtraKind_None) {
        players.achievement_info.CollectedExtra(*player, outcome.caught);
        // A caught extra bursts into pieces and gives 200 points.
        BurstWorld(extra_world);
        player->AddScore(200, false);
        if (outcome.caught == ExtraKind_Extend)
            TriggerSound(InGameSound_PlayerGrow, kSoundCooldown);
        // Every effect but multi-ball ends the extra balls.
        ActivateMultiBalls(outcome.caught == ExtraKind_MultiBall);
    }
    // A lost extra's voxels are destroyed without going through its removal callback.
    if (outcome.lost)
        extra_world.DestroyAllVoxels();
}

// Moves every active ball by one frame's travel, in cells, for the level's speed bonus plus the
// host's speed, the time scale and the slow-down extra.
void PlayerInGame::MoveBalls(float dt) {
    const float cells = BallSpeed::Travel(level.ball_speed_bonus + host.BallSpeed(), time_scale, dt,
                                          extra.active_kind == ExtraKind_SlowDown);
    const BallField field = FieldForBalls();
    bool any_active = false, any_glued = false;
    for (u32 i = 0; i < 3; ++i) {
        Ball& b = balls[i];
        if (!b.active)
            continue;
        // current_ball names the moving ball while its callbacks run, and is null between updates.
        current_ball = &b;
        if (!b.glued) {
            b.idle_time += dt * time_scale;
            // Without loop_guard the guard turn is pushed out of reach.
            if (!loop_guard)
                b.next_guard_turn = 1e30f;
            if (b.idle_time > longest_idle)
                longest_idle = b.idle_time;
        }
        // A ball whose update returns false bursts its voxels. It still counts as active this
        // frame, so the life ends only on the next frame with no active ball.
        if (!b.Update(cells, field, *this))
            BurstWorld(ball_worlds[i]);
        any_active = true;
        any_glued = any_glued || b.glued;
        last_ball = i;
    }
    current_ball = nullptr;
    // A ball just launched from the paddle does not fire the laser at once.
    if (any_glued)
        laser_lock = 0.3f;
    if (!any_active)
        Die();
}

// Counts down a death. It returns true only on the frame the seat comes back; a single-player seat
// without lives never does.
bool PlayerInGame::WaitForNextLife(float dt) {
    if (!player->dead || (player->lives <= 0 && host.NumPlayers() != 2))
        return false;
    const float previous = death_timer;
    death_timer -= dt;
    // Half a second before the new life the paddle and ball are rebuilt.
    if (previous > 0.5f && death_timer <= 0.5f && (!player->dead || player->lives > 1 || host.NumPlayers() == 2))
        RecreatePlayerVoxels();
    if (death_timer > 0.0f)
        return false;
    // The player's own Resurrect decides whether a life is left; if the player is still dead with
    // no lives, the seat stays down.
    player->Resurrect();
    if (player->dead && player->lives <= 0)
        return false;
    Resurrect();
    UpdateEnergyUI();
    return true;
}

void PlayerInGame::UpdatePaddleVoxel() {
    // Places the paddle in the brick world's voxel grid.
    paddle_voxel[0] = (paddle_x - Field::kBrickWorldLeft) * Field::kBrickVoxelsPerWorldX - 1.0f;
    paddle_voxel[1] = (paddle_y - Field::kBrickWorldBottom) * Field::kBrickVoxelsPerWorldY + 20.0f;
    paddle_voxel[2] = 1.0f;
}

// While the lock runs, the fire key is ignored.
void PlayerInGame::FireLaser(float dt) {
    if (laser_lock > 0.0f) {
        laser_lock -= dt;
        fire = false;
    }
    laser.Update(dt, FieldForLaser(), fire, *this);
}

void PlayerInGame::UpdateLaserSounds() {
    // The beam's loop follows what it hits: a normal brick or nothing, a
    // hard brick, or silence when it is gone.
    const bool on = laser.On();
    // Sounds change only when the beam turns on or off, when it starts or stops hitting a hard
    // brick, or after a forced stop.
    if (on == laser_was_on && laser.hitting_solid == laser_was_solid && !laser_sfx_stopped)
        return;
    if (on && !laser.hitting_solid) {
        TriggerSound(InGameSound_LaserOn, kSoundCooldown);
        host.StopSound(seat, InGameSound_LaserSolid);
    } else if (on) {
        TriggerSound(InGameSound_LaserSolid, kSoundCooldown);
        host.StopSound(seat, InGameSound_LaserOn);
    } else {
        host.StopSound(seat, InGameSound_LaserOn);
        host.StopSound(seat, InGameSound_LaserSolid);
    }
    laser_sfx_stopped = false;
    laser_was_on = on;
    laser_was_solid = laser.hitting_solid;
}

void PlayerInGame::UpdateCamera(float dt) {
    // The camera leans towards a lone ball far from the paddle, and back to
    // the whole field whenever more is going on.
    const Ball& b = balls[last_ball];
    // d is the ball's distance from the paddle minus 12. For example, a ball 20 units away gives d
    // = 8.
    const float d = std::fabs(b.world_pos[1] - paddle_y) - 12.0f;
    u32 active_balls = 0;
    for (const Ball& x : balls)
        active_balls += x.active ? 1 : 0;
    // The camera goes back to the whole field slowly when the ball is near, an extra is falling,
    // the player is dead, several balls are active or the laser fires.
    if (d < 0.0f || extra.Falling() || player->dead || active_balls > 1 || fire) {
        camera.target[0] = camera.target[1] = camera.target[2] = 0.0f;
        camera.intensity_target = 0.0f;
        camera.Update(0.1f * dt);
    } else {
        camera.target[0] = b.look_ahead[0];
        camera.target[1] = b.look_ahead[1] + 14.0f;
        camera.target[2] = b.look_ahead[2];
        // Otherwise it leans quickly towards the ball, as far as d * CameraFactor * 1.6875.
        camera.intensity_target = d * host.CameraFactor() * 1.6875f;
        camera.Update(0.8f * dt);
    }
}

void PlayerInGame::ViewColour(float rgb[3]) const {
    // Behind the win sequence's sky, where its quads leave gaps.
    static constexpr float kSkyGap[3] = {0.02f, 0.02f, 0.05f};
    if (ShowsSky()) {
        for (int i = 0; i < 3; ++i)
            rgb[i] = kSkyGap[i];
    } else {
        background.RimColour(rgb);
    }
}

// Draws the floor, the shadow and the walls at a third of scale; the walls are given whether the
// box goes behind the bricks.
void PlayerInGame::RenderBox(Layering layering) {
    RAL::PushMatrix();
    RAL::Scalef(1.0f / 3.0f);
    background.RenderFloor(layering);
    shadow.Render(layering);
    background.RenderWalls(layering == Layering::Behind, layering);
    RAL::PopMatrix();
}

// Draws the seat's view. In a duel seat 0 turns -90 degrees and seat 1 turns 90 degrees, and every
// push is matched by a pop.
void PlayerInGame::Render(bool two_players) {
    RAL::MatrixMode(RAL::Matrix_ModelView);
    RAL::PushMatrix();
    RAL::LoadIdentity();
    if (two_players)
        RAL::Rotatef(seat == 0 ? -90.0f : 90.0f, 0, 0, 1, false);
    if (ShowsSky()) {
        // The sky gets its own camera setup and matrix, so the scene's camera that follows is not
        // affected.
        RAL::PushMatrix();
        camera.Render(seat, two_players, true);
        background.RenderSky(camera);
        RAL::PopMatrix();
    }
    camera.Render(seat, two_players, false);
    // During play the camera looks into the box from above it, so the box
    // goes first without depth tests and the bricks cover it. The win
    // sequence's camera roams: the box is then drawn after the bricks,
    // depth-tested against them, its rim included.
    const Layering layering = ShowsSky() ? Layering::Behind : Layering::Under;
    if (layering == Layering::Under)
        RenderBox(layering);
    RAL::PushMatrix();
    // Same scale as the brick world's dynamic light scale.
    RAL::Scalef(4.0f / 9.0f);
    RAL::Translate3f(-39.0f, -30.0f, 0.0f);
    brick_world.Render({0, 0, 0}, {220, 142, 2}, 11110, false);
    RAL::PopMatrix();
    if (layering == Layering::Behind)
        RenderBox(layering);
    level.Render();
    god_light.Render();
    RAL::PushMatrix();
    RAL::Scalef(4.0f / 9.0f);
    RAL::Translate3f(-39.0f, -30.0f, 0.0f);
    brick_world.RenderDynamicVoxels({0, 0, 0}, false, true);
    RAL::PopMatrix();
    // The paddle is drawn whole while alive and once it has been rebuilt, in the last half second
    // of a death; before that only its flying pieces show.
    if (!player->dead || death_timer <= 0.5f) {
        RAL::PushMatrix();
        RAL::Translate3f(paddle_x, paddle_y + drop_offset, 0.0f);
        RAL::ScaleXf(paddle_scale);
        paddle_world.Render({2.5f, 0, 0}, {120, 10, 2}, 11110, true);
        RAL::PopMatrix();
    } else {
        RAL::PushMatrix();
        RAL::Translate3f(paddle_x, paddle_y, 0.0f);
        paddle_world.RenderDynamicVoxels({2.5f, 0, 0}, true, true);
        RAL::PopMatrix();
    }
    // An extra is drawn while it falls or while its pieces still fly.
    if (extra.Falling() || extra_world.dynamic_voxels.count) {
        RAL::PushMatrix();
        RAL::Translate3f(extra.pos[0], extra.pos[1], extra.pos[2]);
        RAL::Scalef(1.0f / 6.0f);
        RAL::TranslateXf(-6.0f);
        extra_world.Render({0, 0, 0}, {120, 10, 2}, 11110, true);
        RAL::PopMatrix();
    }
    for (u32 i = 0; i < 3; ++i) {
        const Ball& b = balls[i];
        // A ball is drawn while active or while its burst pieces still fly.
        if (!b.active && !ball_worlds[i].dynamic_voxels.count)
            continue;
        RAL::PushMatrix();
        RAL::Translate3f(b.world_pos[0], b.world_pos[1] + drop_offset, b.world_pos[2] + 1.0f);
        RAL::Scalef(0.25f);
        ball_worlds[i].Render({2, 2, 0}, {120, 10, 2}, 11110, true);
        RAL::PopMatrix();
    }
    laser.Render();
    // Everything after the laser is drawn over the scene with no depth test.
    RAL::DisableRenderFlag(RAL::RenderFlag_DepthTest);
    if (floating_texts.Count()) {
        // The flipped y axis turns the glyphs' winding around.
        RAL::DisableRenderFlag(RAL::RenderFlag_CullFace);
        RAL::EnableRenderFlag(RAL::RenderFlag_Texture2D);
        RAL::EnableRenderFlag(RAL::RenderFlag_Blend);
        RAL::BlendFunc(RAL::Blend_SrcAlpha, RAL::Blend_OneMinusSrcAlpha);
        RAL::PushMatrix();
        // The negative y scale flips the text, which is why face culling is off.
        RAL::ScaleXYf(2.66666f, -1.33333f);
        RAL::Translate3f(-6.0f, -10.0f, 0.67f);
        floating_texts.Render();
        RAL::PopMatrix();
        RAL::DisableRenderFlag(RAL::RenderFlag_Blend);
    }
    RAL::PopMatrix();
}

}  // namespace Zubrik
