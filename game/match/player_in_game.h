// Zubrik::PlayerInGame — one seat of a match: paddle, three balls, the
// seat's brick field (Level) with its voxel worlds, the falling extra, the
// laser, the scene pieces and the per-frame rules that tie them together
// (steering, ball sub-steps, destroying bricks and scoring, losing balls,
// dying and respawning, winning, the duel's brick transfer).
//
// The seat talks to its match only through MatchHost, so the rules run in
// tests without a window: a test host hands out models built in code and
// records sounds and state changes. Rendering needs a current OpenGL
// context; nothing else does.
//
// The parts of the field never reach back into the seat: each reads a small
// view of the field (BallField, LaserField, ExtraPaddle, PieceHost) and
// reports what happened (BallEvents, LaserEvents, ExtraOutcome), which the
// seat applies here: points, sounds, bricks destroyed, voxels carved.
//
// Ownership: the seat owns its level, its six voxel worlds (and so their
// flying pieces), laser, extra, scene objects. Models belong to the host and
// must outlive the seat. `player` points into Players.
#pragma once

#include "game/base/game_types.h"

#include "engine/effects/floating_texts.h"
#include "engine/foundation/types.h"
#include "engine/foundation/vector.h"
#include "engine/voxel/voxel_space.h"
#include "game/base/state_ids.h"
#include "game/match/flying_voxels.h"
#include "game/match/laser.h"
#include "game/rules/ball.h"
#include "game/rules/extra.h"
#include "game/rules/level.h"
#include "game/rules/match_sounds.h"
#include "game/scene/scene.h"

namespace KX {
class Resources;
class StateLayout;
class VoxelModel;
}  // namespace KX

namespace Zubrik {

class PlayerData;
class Players;
class Levels;


// What one seat's controls say in one frame.
struct SeatControls {
    bool left = false, right = false, up = false, down = false;
    bool fire = false;       // laser key (also releases glued balls)
    bool release = false;    // a launch request (pointer button, layout button)
    float mouse_motion = 0.0f;  // pointer motion along the paddle, pixels; 0 without a captured pointer
};

// The match a seat plays in.
class MatchHost {
public:
    virtual ~MatchHost() = default;
    virtual u32 NumPlayers() const = 0;
    // The seat `index`, or null.
    virtual class PlayerInGame* Seat(u32 index) = 0;
    // [0] paddle of seat 0, [1] paddle of seat 1, [2] ball; extras by kind.
    virtual const KX::VoxelModel* PlayerModel(u32 index) const = 0;
    virtual const KX::VoxelModel* ExtraModel(u32 kind) const = 0;
    // This frame's controls of `seat`.
    virtual SeatControls Controls(u32 seat) = 0;
    // Plays sound `sound` for `seat` (panned in the duel).
    virtual void PlaySound(u32 seat, u32 sound) = 0;
    virtual void StopSound(u32 seat, u32 sound) { (void)seat; (void)sound; }
    // Opens the match's sub-state `id` (a StateID: the level-won or round panel).
    virtual void ChangeToSubState(int id) = 0;
    // Called every frame of the winner's win sequence.
    virtual void NextLevel() = 0;
    // Pixels of pointer motion to world units per second.
    virtual float MouseSpeed() const { return 600.0f; }
    virtual Levels* LevelCatalogue() = 0;
    // The resources scene objects take their textures from (may be null).
    virtual KX::Resources* SceneResources() { return nullptr; }
    // A new instance of the particle effect `name`, owned by the caller;
    // null when there is none (no effect service, as in tests).
    virtual KX::ParticleEffectInstance* CreateParticleEffect(const char* name) {
        (void)name;
        return nullptr;
    }
    // A HUD variable of the match's layout.
    virtual void SetHudVariable(const char* name, const char* value) { (void)name; (void)value; }
    // The camera factor ("camera" setting, 0..1) and the difficulty's base
    // ball speed factor (BallSpeed::ForDifficulty).
    virtual float CameraFactor() const { return 0.3f; }
    virtual float BallSpeed() const { return 1.3f; }
    // The difficulty the match is played on (0..2).
    virtual int Difficulty() const { return 1; }
};

class PlayerInGame : public BallEvents, public LaserEvents, public PieceHost {
public:
    PlayerInGame(MatchHost& host, Players& players, u32 seat);
    ~PlayerInGame();
    PlayerInGame(const PlayerInGame&) = delete;
    PlayerInGame& operator=(const PlayerInGame&) = delete;

    // Builds the current level of the catalogue and starts it afresh.
    void TryAgain();
    // A new paddle and ball, laser and extra reset.
    void Resurrect();
    void RecreatePlayerVoxels();
    // One frame; adds the worlds' triangle counts to the two sums.
    void Update(float dt, u32& static_triangles, u32& dynamic_triangles);
    // The colour the seat's view is to be cleared with before Render: the
    // rim's while no sky shows (Render then leaves the rim to it), else the
    // dark behind the sky. RGB 0..1.
    void ViewColour(float rgb[3]) const;
    // The win sequence shows the sky behind the box.
    bool ShowsSky() const { return win_timer > 0.0f; }
    // Draws the seat's field at the current model-view matrix, over a view
    // cleared with ViewColour.
    void Render(bool two_players);
    void Die();
    // Destroys the brick at (column, row) by `ball` (null: by the laser).
    void DestroyBrickAt(u32 column, u32 row, const Ball* ball);
    // Destroys up to `count` bricks (normal and hard) chosen with the
    // built-in generator, as a ball's hit does: their pieces pop out and fall
    // back as rubble. No points, extras, sounds or transfer, and never the
    // last normal brick, so the level goes on. Stages heavy scenes for
    // measuring (the script command "game burst N"). Returns how many bricks
    // were destroyed.
    u32 Burst(u32 count);
    bool OnHitBrick(KX::VoxelChunk* chunk, const KX::Voxel2& voxel, const KX::Vector3D<unsigned>& position);
    bool OnDestroyExtra(KX::VoxelChunk* chunk, const KX::Voxel2& voxel,
                        const KX::Vector3D<unsigned>& position);
    void ActivateMultiBalls(bool on);
    // The field as the balls see it now.
    BallField FieldForBalls() const;
    // One step of the laser (`fire`: the fire control), as the frame does.
    void UpdateLaser(float dt, bool fire) { laser.Update(dt, FieldForLaser(), fire, *this); }
    void FocusWinningBrick(float time, float s);
    // Plays `sound` when its cool-down is over; true when it played.
    bool TriggerSound(u32 sound, float cooldown);
    void UpdateEnergyUI();
    u32 NormalBricksRemaining() const { return level.normal_remaining; }
    void ForceStopLaserSfx();
    void Sleep();
    // --- BallEvents: a normal brick hit is destroyed with its points and
    // sound; a moved ball clears rubble around it (a ball carves only rubble).
    void OnBallHitBrick(const Ball& ball, u32 column, u32 row) override;
    void OnBallSound(u32 sound) override;
    void OnBallMoved(const Ball& ball) override;
    // --- LaserEvents.
    void OnLaserBurntBrick(u32 column, u32 row) override;
    void OnLaserEnergyUsed(float amount) override;
    void OnLaserCarve(int x, int y) override;
    // --- PieceHost.
    KX::VoxelSpace2& PieceWorld() override { return brick_world; }
    Shadow& PieceShadow() override { return shadow; }
    float WinTime() const override { return win_timer; }
    const float* PaddleVoxel() const override { return paddle_voxel; }
    void OnDebrisCollected() override;
    // Empties a world, bursting its voxels.
    void BurstWorld(KX::VoxelSpace2& world);
    // Stamps `model` into `world` without removal reports.
    void BlitQuiet(KX::VoxelSpace2& world, const KX::VoxelModel* model);
    // Reseeds the extra generator.
    void SeedExtras(u32 seed) { extra.random.Seed(seed); }

    MatchHost& host;
    Players& players;
    PlayerData* player;
    u32 seat;
    Level level;
    KX::VoxelSpace2 brick_world;
    KX::VoxelSpace2 paddle_world;
    KX::VoxelSpace2 extra_world;
    KX::VoxelSpace2 ball_worlds[3];
    Laser laser;
    GodLight god_light;
    Ball balls[3];
    Ball* current_ball = nullptr;
    float paddle_x = 0.0f;
    float paddle_y = -12.0f;
    float paddle_voxel[3] = {0, 0, 1};
    u32 hit_mode = 0;
    u32 last_ball = 0;
    bool laser_sfx_stopped = false;
    float sound_cooldown[InGameSound_Count];
    Background background;
    Camera camera;
    Shadow shadow;
    Extra extra;
    // The points of each brick destroyed in the one-player game, drawn in
    // cell space (x = column, y = row) over the field.
    KX::FloatingTexts floating_texts;
    float death_timer = 0.0f;
    float paddle_scale = 1.0f;
    float time_scale = 1.0f;
    float drop_offset = 0.0f;
    u32 laser_bricks = 0;
    float transfer_timer = 0.0f;
    u32 transfer_count = 0;
    float laser_lock = 0.0f;
    float win_timer = 0.0f;
    bool balls_released = false;
    float release = -1.0f;       // the seat's release variable
    bool fire = false;           // the fire control of this frame
    bool laser_was_on = false;
    bool laser_was_solid = false;
    // Statistics for tests, the bot and the soak run.
    float longest_idle = 0.0f;   // the longest a ball went without a target, seconds
    u32 lives_lost = 0;
    // The loop guard turns idle balls (on unless a test switches it off).
    bool loop_guard = true;

private:
    // The box: floor, shadows on it, walls (and the rim when layered behind).
    void RenderBox(Layering layering);
    void WinSequence(float dt);
    void SetupWorlds();
    // The steps of one frame's play, in Update's order.
    void UpdatePaddleWidth(float dt);
    void UpdateTimeScale(float dt);
    void UpdateWorlds(float dt, u32& static_triangles, u32& dynamic_triangles);
    void Play(float dt);
    void SteerPaddle(const SeatControls& controls, float dt);
    void ApplyExtra(const ExtraOutcome& outcome);
    void MoveBalls(float dt);
    // True when the seat came back to life this frame (the frame ends).
    bool WaitForNextLife(float dt);
    void UpdatePaddleVoxel();
    void FireLaser(float dt);
    void UpdateLaserSounds();
    void UpdateCamera(float dt);
    // The duel: every second brick the laser burns appears in the
    // opponent's field.
    void SendBrickToOpponent(u32 column, u32 row, u32 value);
    // The one-player achievements of a level won (all levels up to it).
    void TriggerLevelAchievements();
    LaserField FieldForLaser();
};

}  // namespace Zubrik
