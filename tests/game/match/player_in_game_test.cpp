// A seat's rules over whole frames: extras, multi-ball, the laser and its
// energy, the duel's brick transfer, dying and respawning, winning, and the
// guard against endless ball loops.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/foundation/random.h"
#include "game/rules/player_data.h"
#include "game/match/player_in_game.h"
#include "tests/game/match/match_fixture.h"
#include "tests/support/temp_home.h"

namespace {

using Zubrik::u32;
using ZubrikTest::FakeMatch;
using ZubrikTest::LevelPixels;

// Four full rows of 13 normal bricks make 52 bricks, which is the normal_remaining the first test
// expects.
const std::vector<std::string> kWall = {
    "AAAAAAAAAAAAA", "AAAAAAAAAAAAA", "AAAAAAAAAAAAA", "AAAAAAAAAAAAA",
};

class SeatTest : public ::testing::Test {
protected:
    SeatTest() {
        // Seeding before the catalogue and the match makes extra drops and other random draws
        // repeat from run to run.
        KX::BuiltInRandomGenerator.Seed(5);
        // Two levels: the wall first, then a single brick at the top-left.
        ZubrikTest::WriteCatalogue(folder.Path(), {LevelPixels(kWall), LevelPixels({"A"})});
        levels.reset(new Zubrik::Levels(folder.Path()));
    }
    KXTest::TempHome folder;
    std::unique_ptr<Zubrik::Levels> levels;
};

TEST_F(SeatTest, StartsWithAGluedBallThatTheLaserKeyReleases) {
    FakeMatch match(1, levels.get());
    Zubrik::PlayerInGame& seat = *match.seats[0];
    EXPECT_EQ(seat.level.normal_remaining, 52u);
    EXPECT_TRUE(seat.balls[0].glued);
    match.Run(30);
    EXPECT_TRUE(seat.balls[0].glued);
    // Fire is held for exactly one frame, so that press alone is what releases the ball.
    match.controls[0].fire = true;
    match.Run(1);
    match.controls[0].fire = false;
    EXPECT_FALSE(seat.balls[0].glued);
    match.Run(120);
    EXPECT_LT(seat.balls[0].pos[1], 17.0f);
}

TEST_F(SeatTest, TheLaserKeyAlsoFreesABallTheGlueCaught) {
    FakeMatch match(1, levels.get());
    Zubrik::PlayerInGame& seat = *match.seats[0];
    match.controls[0].fire = true;
    match.Run(1);
    match.controls[0].fire = false;
    EXPECT_FALSE(seat.balls[0].glued);
    // Glue is called directly instead of catching an extra, which makes the re-catch certain.
    seat.balls[0].Glue();  // caught again with the glue extra
    match.Run(10);
    EXPECT_TRUE(seat.balls[0].glued);
    match.controls[0].fire = true;
    match.Run(1);
    EXPECT_FALSE(seat.balls[0].glued);
}

TEST_F(SeatTest, KeysSteerThePaddleWithinTheWalls) {
    FakeMatch match(1, levels.get());
    Zubrik::PlayerInGame& seat = *match.seats[0];
    match.controls[0].right = true;
    match.Run(6);
    // The paddle moves 25 units per second, so 6 frames give 25 × 6 / 60 = 2.5.
    EXPECT_NEAR(seat.paddle_x, 25.0f * 6 / 60.0f, 1e-3f);
    match.Run(120);
    // The limit is the wall at 18.2 minus a half-width of 2.5. It is reached well within the 120
    // frames, since 15.7 units take about 38 frames.
    EXPECT_FLOAT_EQ(seat.paddle_x, 18.2f - 2.5f);
    match.controls[0].right = false;
    match.controls[0].left = true;
    match.Run(240);
    // Going from +15.7 to -15.7 takes about 76 frames, so 240 frames end pressed against the left
    // wall.
    EXPECT_FLOAT_EQ(seat.paddle_x, -(18.2f - 2.5f));
}

TEST_F(SeatTest, LosingTheBallCostsALifeAndRespawnsAfterThreeSeconds) {
    FakeMatch match(1, levels.get());
    Zubrik::PlayerInGame& seat = *match.seats[0];
    seat.Die();
    EXPECT_TRUE(seat.player->dead);
    EXPECT_EQ(match.SoundCount(0, Zubrik::InGameSound_Die), 1u);
    // 170 frames is about 2.83 s, still short of the 3-second respawn. The next 15 frames bring
    // the total to about 3.08 s.
    match.Run(170);
    EXPECT_TRUE(seat.player->dead);
    match.Run(15);
    EXPECT_FALSE(seat.player->dead);
    EXPECT_EQ(seat.player->lives, 2);
    EXPECT_TRUE(seat.balls[0].glued);
    // Twice more: the last life is gone and the seat stays out.
    for (int i = 0; i < 2; ++i) {
        // Each death is followed by 200 frames (3.33 s), so any respawn has time to happen before
        // the next death.
        seat.Die();
        match.Run(200);
    }
    EXPECT_TRUE(seat.player->dead);
    EXPECT_EQ(seat.player->lives, 0);
}

TEST_F(SeatTest, ClearingTheFieldWinsAndAsksForTheWinPanel) {
    FakeMatch match(1, levels.get());
    Zubrik::PlayerInGame& seat = *match.seats[0];
    // A null ball clears all 52 bricks with no ball involved. The field counts as cleared at once,
    // before any frame runs.
    for (u32 r = 0; r < 4; ++r)
        for (u32 c = 0; c < 13; ++c)
            seat.DestroyBrickAt(c, r, nullptr);
    EXPECT_TRUE(seat.level.cleared);
    match.Run(3);
    EXPECT_EQ(match.players.winner, seat.player);
    ASSERT_EQ(match.substates.size(), 1u);
    EXPECT_EQ(match.substates[0], Zubrik::StateID_Win1p);
    EXPECT_GE(match.next_level_calls, 1u);
}

TEST_F(SeatTest, ExtrasComeOneInFourAndOnlyOneAtATime) {
    FakeMatch match(1, levels.get());
    Zubrik::PlayerInGame& seat = *match.seats[0];
    Zubrik::Ball& ball = seat.balls[0];
    u32 spawned = 0, tries = 0;
    for (u32 r = 0; r < 4; ++r)
        for (u32 c = 0; c < 13; ++c) {
            // Resetting kind and cooldown before every brick makes each break an independent
            // chance, with no falling extra or cooldown blocking it.
            seat.extra.kind = Zubrik::ExtraKind_None;
            seat.extra.cooldown = 0.0f;
            seat.DestroyBrickAt(c, r, &ball);
            ++tries;
            spawned += seat.extra.Falling() ? 1 : 0;
            if (seat.extra.Falling()) {
                // While one falls no other is released.
                EXPECT_FALSE(seat.extra.Spawn(ball.world_pos));
            }
        }
    // With 52 tries the spawn count must lie strictly between 6 and 26, bracketing one in four
    // (about 13).
    EXPECT_GT(spawned, tries / 8);
    EXPECT_LT(spawned, tries / 2);
    seat.extra.kind = Zubrik::ExtraKind_None;
    // No extra is falling, but a running cooldown alone must block all 40 tries.
    seat.extra.cooldown = 1.0f;
    for (int i = 0; i < 40; ++i)
        EXPECT_FALSE(seat.extra.Spawn(ball.world_pos));
}

TEST_F(SeatTest, BothSeatsOfADuelGetTheSameExtras) {
    FakeMatch match(2, levels.get());
    for (auto& s : match.seats)
        s->SeedExtras(1234);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(match.seats[0]->extra.random.Rand() & 3, match.seats[1]->extra.random.Rand() & 3);
}

TEST_F(SeatTest, CatchingAnExtraStartsItsEffect) {
    struct Case {
        u32 kind;
        float time;
    } cases[] = {{Zubrik::ExtraKind_SlowDown, 15.0f},
                 {Zubrik::ExtraKind_Glue, 15.0f},
                 {Zubrik::ExtraKind_Extend, 15.0f},
                 {Zubrik::ExtraKind_MultiBall, 10.0f}};
    for (const Case& c : cases) {
        // A fresh match per case keeps the score at zero, so the 200 checked below comes from this
        // one catch.
        FakeMatch match(1, levels.get());
        Zubrik::PlayerInGame& seat = *match.seats[0];
        seat.extra.kind = c.kind;
        // Placing the extra at this spot lets a single frame catch it.
        seat.extra.pos[0] = 0.0f;
        seat.extra.pos[1] = -10.6f;
        match.Run(1);
        EXPECT_EQ(seat.extra.active_kind, c.kind);
        EXPECT_FLOAT_EQ(seat.extra.active_time, c.time);
        EXPECT_EQ(seat.player->score, 200u);
        EXPECT_FLOAT_EQ(seat.extra.cooldown, 2.0f);
        if (c.kind == Zubrik::ExtraKind_MultiBall) {
            EXPECT_TRUE(seat.balls[1].active && seat.balls[2].active);
        }
        if (c.kind == Zubrik::ExtraKind_Extend) {
            // The extended paddle grows over time, and reaches scale 2 within 30 frames (0.5 s).
            match.Run(30);
            EXPECT_FLOAT_EQ(seat.paddle_scale, 2.0f);
        }
    }
}

TEST_F(SeatTest, MultiBallStartsFromTheLeadingBall) {
    FakeMatch match(1, levels.get());
    Zubrik::PlayerInGame& seat = *match.seats[0];
    // Only ball 2 is in play, so it is the one the new balls must copy.
    seat.balls[0].active = false;
    seat.balls[2].active = true;
    seat.balls[2].glued = false;
    seat.balls[2].pos[0] = 3.0f;
    seat.balls[2].pos[1] = 15.0f;
    seat.ActivateMultiBalls(true);
    for (u32 i = 0; i < 2; ++i) {
        EXPECT_TRUE(seat.balls[i].active);
        EXPECT_FLOAT_EQ(seat.balls[i].pos[0], 3.0f);
        EXPECT_FLOAT_EQ(seat.balls[i].pos[1], 15.0f);
    }
    // Turning multi-ball off keeps ball 0 and stops balls 1 and 2.
    seat.ActivateMultiBalls(false);
    EXPECT_TRUE(seat.balls[0].active);
    EXPECT_FALSE(seat.balls[1].active);
    EXPECT_FALSE(seat.balls[2].active);
}

TEST_F(SeatTest, LaserBurnsTheBrickAboveThePaddleAndCostsEnergy) {
    FakeMatch match(1, levels.get());
    Zubrik::PlayerInGame& seat = *match.seats[0];
    const float energy = seat.player->energy;
    // The beam reaches the wall's lowest row (row 3) and burns it in 1/6 s.
    u32 frames = 0;
    // The 120-frame cap makes a beam that never burns through fail the assertions instead of
    // looping forever.
    while (seat.level.GetType(6, 3) != Zubrik::CellType_Empty && frames < 120) {
        seat.UpdateLaser(1.0f / 60.0f, true);
        ++frames;
    }
    EXPECT_LT(frames, 40u);
    // 10 to 39 frames brackets the 1/6 s burn, which is 10 frames.
    EXPECT_GT(frames, 9u);
    // The beam stops at row 3, so its length is 24 − 1.3333 × 3 ≈ 20.0.
    EXPECT_NEAR(seat.laser.length, 24.0f - 1.3333f * 3, 0.01f);
    EXPECT_LT(seat.player->energy, energy);
    // A hard brick takes three times as long and plays the solid loop.
    seat.level.Set(6, 2, 0x0900FF00u, 0x0900FF00u);
    frames = 0;
    while (seat.level.GetType(6, 2) != Zubrik::CellType_Empty && frames < 200) {
        seat.UpdateLaser(1.0f / 60.0f, true);
        if (frames == 20) {
            EXPECT_TRUE(seat.laser.hitting_solid);
        }
        ++frames;
    }
    EXPECT_GT(frames, 30u);
    // Both counters read 1: one hard brick here and the normal brick before it. Exactly one
    // explode sound played across the two bricks.
    EXPECT_EQ(match.players.achievement_info.shot_hard_bricks, 1u);
    EXPECT_EQ(match.SoundCount(0, Zubrik::InGameSound_Explode), 1u);
    EXPECT_EQ(match.players.achievement_info.shot_normal_bricks, 1u);
}

TEST_F(SeatTest, SparksSprayFromTheBeamTipWhileItIsOut) {
    FakeMatch match(2, levels.get());
    // Each seat creates its sparks effect when built, in seat order, so seat 0 owns effects[0].
    ASSERT_EQ(match.effects.size(), 2u);
    EXPECT_EQ(match.effects[0]->name, "sparks1");
    EXPECT_EQ(match.effects[1]->name, "sparks2");
    Zubrik::PlayerInGame& seat = *match.seats[0];
    ZubrikTest::RecordingEffect& sparks = *match.effects[0];
    EXPECT_FALSE(sparks.spawning) << "no beam, no sparks";
    for (int i = 0; i < 10; ++i)
        seat.UpdateLaser(1.0f / 60.0f, true);
    EXPECT_TRUE(sparks.spawning);
    // Ten updates of 1/60 s must all have reached the effect: 10 / 60 ≈ 0.1667 s.
    EXPECT_NEAR(sparks.updated, 10.0f / 60.0f, 1e-4f);
    EXPECT_FLOAT_EQ(sparks.position.x, seat.paddle_x);
    EXPECT_FLOAT_EQ(sparks.position.y, seat.laser.tip[1]);
    EXPECT_GE(sparks.position.y, seat.paddle_y + 2.5f);
    // Released, the beam retracts; once it is gone the sparks run out.
    for (int i = 0; i < 60 && seat.laser.On(); ++i)
        seat.UpdateLaser(1.0f / 60.0f, false);
    EXPECT_FALSE(seat.laser.On());
    // One more frame after the beam is gone stops the spawning.
    seat.UpdateLaser(1.0f / 60.0f, false);
    EXPECT_FALSE(sparks.spawning);
    EXPECT_FALSE(match.effects[1]->spawning) << "the other seat's sparks never started";
}

TEST_F(SeatTest, DestroyedBricksShowTheirPointsOnlyInTheOnePlayerGame) {
    for (u32 players : {1u, 2u}) {
        SCOPED_TRACE(players);
        FakeMatch match(players, levels.get());
        Zubrik::PlayerInGame& seat = *match.seats[0];
        seat.DestroyBrickAt(6, 3, nullptr);
        // A two-player match shows no points at all.
        if (players == 2) {
            EXPECT_EQ(seat.floating_texts.Count(), 0u);
            continue;
        }
        ASSERT_EQ(seat.floating_texts.Count(), 1u);
        const KX::FloatingText& t = seat.floating_texts.At(0);
        EXPECT_STREQ(t.text, std::to_string(seat.player->score).c_str());
        // The text appears at the brick's column and row, 6 and 3.
        EXPECT_FLOAT_EQ(t.position.x, 6.0f);
        EXPECT_FLOAT_EQ(t.position.y, 3.0f);
        EXPECT_FLOAT_EQ(t.scale, 0.04f);
        EXPECT_FLOAT_EQ(t.velocity.y, -8.0f);
        // They float up for 0.75 s, and a new life starts without them.
        match.Run(30);
        EXPECT_EQ(seat.floating_texts.Count(), 1u);
        EXPECT_LT(seat.floating_texts.At(0).position.y, 3.0f);
        seat.DestroyBrickAt(5, 3, nullptr);
        EXPECT_EQ(seat.floating_texts.Count(), 2u);
        seat.Resurrect();
        EXPECT_EQ(seat.floating_texts.Count(), 0u);
    }
}

TEST_F(SeatTest, BurstDestroysBricksWithoutScoringAndKeepsTheLastNormalBrick) {
    // A wall of 52 normal bricks with two hard ones.
    const std::vector<std::string> wall = {"AAAAAAAAAAAAA", "AAAAAHAAAAAAA", "AAAAAAAAAAAAA", "AAAAAAAHAAAAA"};
    // Overwrites the fixture's catalogue before the match loads it, so the match starts on this
    // wall.
    ZubrikTest::WriteCatalogue(folder.Path(), {LevelPixels(wall)});
    levels.reset(new Zubrik::Levels(folder.Path()));
    FakeMatch match(2, levels.get());
    Zubrik::PlayerInGame& seat = *match.seats[0];
    const u32 normal = seat.level.normal_remaining;
    ASSERT_EQ(normal, 50u);
    struct Step {
        u32 count;
        u32 destroyed;  // expected: the last normal brick always stays
    } kSteps[] = {{5, 5}, {1, 1}, {100, 45}, {3, 0}};
    u32 bricks = 52;
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.count);
        EXPECT_EQ(seat.Burst(step.count), step.destroyed);
        bricks -= step.destroyed;
        u32 left = 0;
        for (u32 row = 0; row < Zubrik::Level::kRows; ++row)
            for (u32 column = 0; column < Zubrik::Level::kColumns; ++column)
                left += seat.level.GetCell(column, row)->type != Zubrik::CellType_Empty;
        EXPECT_EQ(left, bricks);
    }
    EXPECT_EQ(seat.level.normal_remaining, 1u);
    EXPECT_FALSE(seat.level.cleared);
    // The pieces fly, nobody scored, nothing was heard or handed over.
    EXPECT_GT(seat.brick_world.dynamic_voxels.count, 0u);
    EXPECT_EQ(seat.player->score, 0u);
    EXPECT_TRUE(match.sounds.empty());
    // The opponent's count is unchanged, so burst bricks are never sent across.
    EXPECT_EQ(match.seats[1]->level.normal_remaining, normal);
}

TEST_F(SeatTest, NoEnergyNoBeam) {
    FakeMatch match(1, levels.get());
    Zubrik::PlayerInGame& seat = *match.seats[0];
    seat.player->energy = 0.0f;
    seat.laser.length = 5.0f;
    seat.UpdateLaser(0.01f, true);
    // With no energy the key held does not matter: 5 − 100 × 0.01 = 4.
    EXPECT_FLOAT_EQ(seat.laser.length, 4.0f);  // retracts at 100 per second
}

TEST_F(SeatTest, EverySecondLaserBrickGoesToTheOpponent) {
    FakeMatch match(2, levels.get());
    Zubrik::PlayerInGame& shooter = *match.seats[0];
    Zubrik::PlayerInGame& victim = *match.seats[1];
    const u32 before = victim.level.normal_remaining;
    for (u32 c = 0; c < 6; ++c) {
        // Resetting the victim's appear cooldown lets each transfer's sound be counted, even
        // though all six bricks fall in the same instant.
        victim.sound_cooldown[Zubrik::InGameSound_Appear] = 0.0f;
        shooter.DestroyBrickAt(c, 3, nullptr);
    }
    EXPECT_EQ(shooter.laser_bricks, 6u);
    // 3 of the 6 bricks are transferred.
    EXPECT_EQ(victim.level.normal_remaining, before + 3);  // bricks 2, 4, 6
    EXPECT_EQ(match.SoundCount(1, Zubrik::InGameSound_Appear), 3u);
    // Three transfers within 4 seconds: the shooter laughs.
    EXPECT_EQ(match.SoundCount(0, Zubrik::InGameSound_EvilLaugh), 1u);
    // Slower transfers do not.
    for (u32 c = 0; c < 6; ++c) {
        // Each brick adds one second to transfer_timer, spreading the transfers out. The laugh
        // cooldown is cleared each time, so only the timing can hold the laugh count at 1.
        shooter.transfer_timer += 1.0f;
        shooter.sound_cooldown[Zubrik::InGameSound_EvilLaugh] = 0.0f;
        // Row 2 is used because columns 0–5 of row 3 were destroyed above.
        shooter.DestroyBrickAt(c, 2, nullptr);
    }
    EXPECT_EQ(match.SoundCount(0, Zubrik::InGameSound_EvilLaugh), 1u);
}

TEST_F(SeatTest, BallBricksAreNeverTransferred) {
    FakeMatch match(2, levels.get());
    const u32 before = match.seats[1]->level.normal_remaining;
    for (u32 c = 0; c < 6; ++c)
        match.seats[0]->DestroyBrickAt(c, 3, &match.seats[0]->balls[0]);
    EXPECT_EQ(match.seats[1]->level.normal_remaining, before);
}

TEST_F(SeatTest, SoundCooldownsThrottleRepeats) {
    FakeMatch match(1, levels.get());
    Zubrik::PlayerInGame& seat = *match.seats[0];
    EXPECT_TRUE(seat.TriggerSound(Zubrik::InGameSound_BallBrick, 0.05f));
    EXPECT_FALSE(seat.TriggerSound(Zubrik::InGameSound_BallBrick, 0.05f));
    // 4 frames is about 0.067 s, past the 0.05 s cooldown.
    match.Run(4);
    EXPECT_TRUE(seat.TriggerSound(Zubrik::InGameSound_BallBrick, 0.05f));
}

// The space above a full row of hard bricks with one gap at the right edge:
// a ball flying flat between the side walls stays there for minutes unless
// it is turned.
class LoopGuardTest : public ::testing::Test {
protected:
    // Seconds until the ball gets below the row (999 when it does not within
    // two minutes of play).
    float Escape(bool guard, u32 seed) {
        // The seed fixes the random choices of a turn, so guarded and unguarded runs can be
        // compared.
        KX::BuiltInRandomGenerator.Seed(seed);
        FakeMatch match(1, nullptr);
        Zubrik::PlayerInGame& seat = *match.seats[0];
        seat.brick_world.Free();  // only the logical field counts here
        for (u32 c = 0; c < 12; ++c)
            seat.level.Set(c, 0, 0x0100FF00u, 0x0100FF00u);
        Zubrik::Ball& b = seat.balls[0];
        b.glued = false;
        b.pos[0] = b.prev_pos[0] = 3.5f;
        // A negative y puts the ball above row 0, in the space the row closes off.
        b.pos[1] = b.prev_pos[1] = -1.5f;
        b.dir[0] = 1.0f;
        b.dir[1] = 0.0f;
        b.UpdateBallScreenPosition();
        for (int frame = 0; frame < 60 * 120; ++frame) {
            // The seat's frame advances the guard's clock the same way.
            b.idle_time += 1.0f / 60.0f;
            if (!guard)
                b.next_guard_turn = 1e30f;
            // 1.3 / 60 s matches the fixture's default ball_speed of 1.3 for one frame.
            ZubrikTest::StepBall(seat, b, 1.3f / 60.0f);
            // Row 0 spans y 0 to 1, so a y above 1 means the ball has got through the gap.
            if (b.pos[1] > 1.0f)
                return frame / 60.0f;
        }
        return 999.0f;
    }
};

TEST_F(LoopGuardTest, TurnsAnIdleBallAtItsNextWallBounce) {
    Zubrik::Ball b;
    b.Reset(0);
    b.dir[0] = 0.0f;
    b.dir[1] = -1.0f;
    b.idle_time = 14.0f;
    // An idle time of 14 s is below the 15 s threshold, so no turn happens yet.
    b.LoopGuardTurn();
    EXPECT_FLOAT_EQ(b.dir[0], 0.0f);  // not yet
    b.idle_time = 15.0f;
    b.LoopGuardTurn();
    // A steep ball is turned 0.2 rad towards the diagonal, in its quadrant.
    EXPECT_NEAR(b.dir[0], std::sin(0.2f), 1e-5f);
    EXPECT_NEAR(b.dir[1], -std::cos(0.2f), 1e-5f);
    // The next turn is due 5 s after this one: 15 + 5 = 20.
    EXPECT_FLOAT_EQ(b.next_guard_turn, 20.0f);
    const float x = b.dir[0];
    b.idle_time = 17.0f;
    b.LoopGuardTurn();
    EXPECT_FLOAT_EQ(b.dir[0], x);  // every 5 seconds only
    struct Case {
        float x, y, angle_after;
    } cases[] = {
        {-1.0f, 0.0f, 0.2f},           // flat: steeper
        {0.7071068f, 0.7071068f, 0.985398f},  // diagonal: past it
        {0.8f, -0.6f, 0.78539816f},  // near the diagonal: onto it
    };
    for (const Case& c : cases) {
        b.dir[0] = c.x;
        b.dir[1] = c.y;
        // Setting idle_time to the due time makes each case trigger a turn.
        b.idle_time = b.next_guard_turn;
        b.LoopGuardTurn();
        EXPECT_NEAR(std::atan2(std::fabs(b.dir[1]), std::fabs(b.dir[0])), c.angle_after, 1e-4f);
        EXPECT_EQ(b.dir[0] < 0, c.x < 0);
        EXPECT_EQ(b.dir[1] < 0, c.y < 0);
    }
    b.TouchedTarget();
    EXPECT_FLOAT_EQ(b.idle_time, 0.0f);
    EXPECT_FLOAT_EQ(b.next_guard_turn, 15.0f);
}

TEST_F(LoopGuardTest, FreesABallTrappedInALoop) {
    // Without the guard, Escape returns 999 because the ball never gets out within two minutes.
    // With the guard and the same seed, it escapes in under 30 s.
    EXPECT_GT(Escape(false, 5), 120.0f);
    EXPECT_LT(Escape(true, 5), 30.0f);
}

}  // namespace
