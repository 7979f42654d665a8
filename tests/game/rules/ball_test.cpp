// Ball movement and collisions: walls, paddle angle bands, bricks, the pit,
// slow-down sub-steps, and a property test that a ball never passes through
// a brick, the paddle or a wall.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/foundation/random.h"
#include "game/rules/ball.h"
#include "game/rules/player_data.h"
#include "game/match/player_in_game.h"
#include "tests/game/match/match_fixture.h"

namespace {

using Zubrik::Ball;
using Zubrik::u32;
using ZubrikTest::FakeMatch;

// A one-player match without a catalogue (an empty field) whose ball is free.
class BallTest : public ::testing::Test {
protected:
    BallTest() : match(1, nullptr), seat(*match.seats[0]) {
        // An empty field counts as won; give it one far brick so play goes on.
        seat.level.Set(12, 0, 0x01404040u, 0x01404040u);
        seat.level.cleared = false;
    }
    Ball& FreeBall(float x, float y, float dx, float dy) {
        Ball& b = seat.balls[0];
        b.glued = false;
        b.active = true;
        b.pos[0] = b.prev_pos[0] = x;
        b.pos[1] = b.prev_pos[1] = y;
        const float len = std::sqrt(dx * dx + dy * dy);
        b.dir[0] = dx / len;
        b.dir[1] = dy / len;
        b.step_time = 0.0f;
        b.UpdateBallScreenPosition();
        return b;
    }
    // Runs exactly `n` sub-steps.
    bool SubSteps(Ball& b, int n) { return ZubrikTest::StepBall(seat, b, n / 60.0f / 9.0f + 1e-6f); }
    FakeMatch match;
    Zubrik::PlayerInGame& seat;
};

TEST(SegmentTest, Crossings) {
    const float a[2] = {0, 0}, b[2] = {2, 2}, c[2] = {0, 2}, d[2] = {2, 0};
    float out[2];
    ASSERT_TRUE(Zubrik::CheckAndResolve_Segment_Segment(a, b, c, d, out));
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[1], 1.0f);
    const float e[2] = {1, 1};  // touching at an end point is no crossing
    EXPECT_FALSE(Zubrik::CheckAndResolve_Segment_Segment(a, e, c, d, out));
    const float f[2] = {3, 0}, g[2] = {3, 5};
    EXPECT_FALSE(Zubrik::CheckAndResolve_Segment_Segment(a, b, f, g, out));
}

TEST(BrickCollisionTest, EdgesReverseTheCrossedComponent) {
    struct Case {
        float prev[2], pos[2], dir[2];
        bool hit;
        float dir_after[2];
    } cases[] = {
        // From below through the bottom edge: y reverses.
        {{5.5f, 6.35f}, {5.5f, 6.25f}, {0, -1}, true, {0, 1}},
        // From the left through the left edge: x reverses.
        {{4.8f, 5.5f}, {4.9f, 5.5f}, {1, 0}, true, {-1, 0}},
        // From the right.
        {{6.2f, 5.5f}, {6.1f, 5.5f}, {-1, 0}, true, {1, 0}},
        // From above.
        {{5.5f, 4.65f}, {5.5f, 4.75f}, {0, 1}, true, {0, -1}},
        // Into the bottom-left corner region from the left: x only.
        {{4.8f, 6.36f}, {4.9f, 6.2f}, {0.5f, -0.8f}, true, {-0.5f, -0.8f}},
        // Passing beside: nothing.
        {{6.2f, 7.0f}, {6.2f, 6.9f}, {0, -1}, false, {0, -1}},
    };
    for (const Case& c : cases) {
        float pos[2] = {c.pos[0], c.pos[1]}, dir[2] = {c.dir[0], c.dir[1]};
        EXPECT_EQ(Zubrik::CheckAndResolveBrickCollision(5, 5, pos, c.prev, dir), c.hit);
        EXPECT_FLOAT_EQ(dir[0], c.dir_after[0]);
        EXPECT_FLOAT_EQ(dir[1], c.dir_after[1]);
        if (c.hit) {
            EXPECT_FLOAT_EQ(pos[0], c.prev[0]);
            EXPECT_FLOAT_EQ(pos[1], c.prev[1]);
        }
    }
}

TEST(PaddleBandTest, TheBounceLeansTheWayAndAsFarAsTheHitIsOffCentre) {
    // A hit in the middle goes straight up; a hit right of the centre leans
    // right, left of it left, and farther out leans more.
    EXPECT_FLOAT_EQ(Zubrik::PaddleBounceAngle(0.0f, 1.0f), 0.0f);
    float last = 0.0f;
    for (float offset = 0.25f; offset <= 2.5f; offset += 0.25f) {
        const float right = Zubrik::PaddleBounceAngle(offset, 1.0f);
        const float left = Zubrik::PaddleBounceAngle(-offset, 1.0f);
        EXPECT_GT(right, last) << offset;
        EXPECT_LT(left, 0.0f) << offset;
        last = right;
    }
    // The same hit on a paddle twice as wide is relatively nearer its
    // centre: the ball leans less.
    for (float offset : {0.5f, 1.0f, 2.0f})
        EXPECT_LT(Zubrik::PaddleBounceAngle(offset, 2.0f), Zubrik::PaddleBounceAngle(offset, 1.0f)) << offset;
}

TEST_F(BallTest, WallsPushBackAndTurn) {
    struct Case {
        float x, y, dx, dy;
        float x_after, y_after;
        bool dx_positive, dy_positive;
    } cases[] = {
        {0.1f, 17.0f, -1, -1, 0.2f, NAN, true, false},
        {12.9f, 17.0f, 1, -1, 12.8f, NAN, false, false},
        {6.0f, -2.9f, 1, -1, NAN, -2.8f, true, true},
    };
    for (const Case& c : cases) {
        Ball& b = FreeBall(c.x, c.y, c.dx, c.dy);
        ASSERT_TRUE(SubSteps(b, 1));
        EXPECT_EQ(b.dir[0] > 0, c.dx_positive) << c.x << "," << c.y;
        EXPECT_EQ(b.dir[1] > 0, c.dy_positive) << c.x << "," << c.y;
        // After the sub-step's move the ball is within one step of the wall.
        if (!std::isnan(c.x_after)) {
            EXPECT_NEAR(b.pos[0], c.x_after, 1.5f / 60.0f);
        }
        if (!std::isnan(c.y_after)) {
            EXPECT_NEAR(b.pos[1], c.y_after, 1.5f / 60.0f);
        }
    }
    EXPECT_GE(match.SoundCount(0, Zubrik::InGameSound_BallPlayer), 1u);
}

TEST_F(BallTest, PaddleBouncesOnlyBallsMovingDown) {
    // Just above the paddle band, one world unit right of the centre.
    const float x = 6.5f + 1.0f / 2.66666f;
    Ball& down = FreeBall(x, 17.96f, 0.0001f, 1.0f);
    SubSteps(down, 3);
    // Up again, leaning right: it hit right of the paddle's centre.
    EXPECT_LT(down.dir[1], 0.0f);
    EXPECT_GT(down.dir[0], 0.2f);

    Ball& up = FreeBall(x, 18.2f, 0.0001f, -1.0f);
    SubSteps(up, 3);
    EXPECT_LT(up.dir[1], 0.0f);
    EXPECT_LT(up.pos[1], 18.2f);
}

TEST_F(BallTest, GlueHoldsTheBallOnThePaddle) {
    seat.extra.active_kind = Zubrik::ExtraKind_Glue;
    Ball& b = FreeBall(6.5f, 17.96f, 0.0001f, 1.0f);
    SubSteps(b, 5);
    EXPECT_TRUE(b.glued);
    // The glued ball moves with the paddle, world unit for world unit.
    const float x = b.world_pos[0];
    seat.paddle_x = 2.0f;
    SubSteps(b, 1);
    EXPECT_NEAR(b.world_pos[0], x + 2.0f, 1e-3f);
    EXPECT_EQ(match.SoundCount(0, Zubrik::InGameSound_BallPlayerGlue), 1u);
}

TEST_F(BallTest, HardBricksBounceAndStay) {
    seat.level.Set(6, 10, 0x0200FF00u, 0x0200FF00u);
    Ball& b = FreeBall(6.5f, 11.5f, 0.0f, -1.0f);
    for (int i = 0; i < 30 && b.dir[1] < 0; ++i)
        SubSteps(b, 1);
    EXPECT_GT(b.dir[1], 0.0f);
    EXPECT_EQ(seat.level.GetType(6, 10), Zubrik::CellType_Hard);
    EXPECT_EQ(match.SoundCount(0, Zubrik::InGameSound_BallSolid), 1u);
}

TEST_F(BallTest, NormalBricksBreakAndScore) {
    seat.level.Set(6, 10, 0x02804020u, 0x02804020u);
    Ball& b = FreeBall(6.5f, 11.5f, 0.0f, -1.0f);
    for (int i = 0; i < 30 && b.dir[1] < 0; ++i)
        SubSteps(b, 1);
    EXPECT_EQ(seat.level.GetType(6, 10), Zubrik::CellType_Empty);
    EXPECT_EQ(seat.player->score, 100u);
}

TEST_F(BallTest, ThePitIsRow21NotThePaddleLine) {
    Ball& b = FreeBall(1.0f, 19.5f, 0.0f, 1.0f);  // beside the paddle
    int steps = 0;
    bool alive = true;
    while (alive && steps < 400) {
        alive = SubSteps(b, 1);
        ++steps;
    }
    EXPECT_FALSE(alive);
    EXPECT_FALSE(b.active);
    // It travelled from 19.5 to the pit's edge (row 21 grown by 0.3).
    EXPECT_NEAR(19.5f + steps / 60.0f, 20.7f, 2.0f / 60.0f);
}

TEST_F(BallTest, SlowDownTakesFewerSubSteps) {
    Ball& normal = FreeBall(6.5f, 8.0f, 0.0001f, -1.0f);
    ZubrikTest::StepBall(seat, normal, 1.0f);
    const float normal_travel = 8.0f - normal.pos[1];
    seat.extra.active_kind = Zubrik::ExtraKind_SlowDown;
    Ball& slow = FreeBall(6.5f, 8.0f, 0.0001f, -1.0f);
    ZubrikTest::StepBall(seat, slow, 1.0f);
    const float slow_travel = 8.0f - slow.pos[1];
    // 540 and 216 sub-steps of 1/60 cell.
    EXPECT_NEAR(normal_travel, 9.0f, 0.1f);
    EXPECT_NEAR(slow_travel, 3.6f, 0.1f);
}

// Every position a ball takes lies outside every brick and inside the walls,
// for many seeds and angles at the highest ball speed.
TEST_F(BallTest, NeverPassesThroughBricksPaddleOrWalls) {
    // Only the logical field counts here; without voxels the run is quick.
    seat.brick_world.Free();
    for (u32 row = 2; row < 12; row += 3)
        for (u32 column = 0; column < 13; ++column)
            if ((column + row) % 3 != 0)
                seat.level.Set(column, row, 0x0100FF00u, 0x0100FF00u);  // hard: they stay
    for (u32 seed = 1; seed <= 12; ++seed) {
        KX::BuiltInRandomGenerator.Seed(seed);
        for (int a = 0; a < 12; ++a) {
            const float angle = -3.0f + a * 0.5f + seed * 0.01f;
            Ball& b = FreeBall(6.5f, 16.0f, std::sin(angle), -std::cos(angle));
            seat.paddle_x = -12.0f + a * 2.0f;
            float last_x = b.world_pos[0], last_y = b.world_pos[1];
            for (int frame = 0; frame < 240 && b.active; ++frame) {
                if (!ZubrikTest::StepBall(seat, b, (0.2f + 1.8f) / 60.0f))
                    break;
                const float x = b.pos[0], y = b.pos[1];
                ASSERT_GE(x, 0.2f - 1.0f / 60.0f);
                ASSERT_LE(x, 12.8f + 1.0f / 60.0f);
                ASSERT_GE(y, -2.8f - 1.0f / 60.0f);
                // Inside a hard brick's core means it passed through.
                const int cx = static_cast<int>(x), cy = static_cast<int>(y);
                if (cx >= 0 && cy >= 0) {
                    ASSERT_NE(seat.level.GetType(cx, cy), Zubrik::CellType_Hard)
                        << "seed " << seed << " angle " << angle << " at " << x << "," << y;
                }
                // Never from above the paddle's face to below it while over it.
                const float face = seat.paddle_y + 0.5f;
                const float reach = 2.5f * seat.paddle_scale;
                if (last_y >= face && b.world_pos[1] < face && std::fabs(last_x - seat.paddle_x) < reach &&
                    std::fabs(b.world_pos[0] - seat.paddle_x) < reach) {
                    ADD_FAILURE() << "through the paddle at " << b.world_pos[0] << "," << b.world_pos[1];
                }
                last_x = b.world_pos[0];
                last_y = b.world_pos[1];
            }
        }
    }
}

}  // namespace
