// The built-in player's aim: where a shot from the paddle goes first, and
// which part of the paddle sends a ball to a breakable brick.
#include <gtest/gtest.h>

#include <cmath>

#include "game/rules/ball.h"
#include "game/match/bot.h"
#include "game/rules/level.h"

namespace {

using Zubrik::Level;
using Zubrik::u32;

constexpr u32 kNormal = 0x01C04040u;
constexpr u32 kHard = 0x0200FF00u;

struct Brick {
    u32 column, row, value;
};

void Fill(Level& level, std::initializer_list<Brick> bricks) {
    level.Clear();
    for (const Brick& b : bricks)
        level.Set(b.column, b.row, b.value, b.value);
}

TEST(BotAimTest, TraceShotFollowsWallsAndHardBricks) {
    const float up[2] = {0.0f, -1.0f};
    const float d = std::sqrt(0.5f);
    const float up_left[2] = {-d, -d};
    struct Case {
        const char* name;
        std::initializer_list<Brick> bricks;
        float x;
        const float* dir;
        bool reaches;
        float length;  // expected path length when it reaches (< 0: not checked)
    } kCases[] = {
        {"an empty field sends the ball back", {}, 6.5f, up, false, -1.0f},
        // The brick's lower edge reaches 0.3 rows below its cell.
        {"straight up to a brick", {{6, 5, kNormal}}, 6.5f, up, true, 17.97f - 6.3f},
        {"a hard brick in the way sends it back", {{6, 5, kNormal}, {6, 10, kHard}}, 6.5f, up, false, -1.0f},
        {"a brick in another column is missed", {{2, 5, kNormal}}, 6.5f, up, false, -1.0f},
        // Up-left along the diagonal the ball meets the left wall near row
        // 11.7 and comes back up-right through column 1 near row 10.
        {"over the left wall to a brick", {{1, 9, kNormal}}, 6.5f, up_left, true, -1.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Level level;
        Fill(level, c.bricks);
        const float t = Zubrik::TraceShot(level, c.x, c.dir);
        EXPECT_EQ(t >= 0.0f, c.reaches) << t;
        if (c.length >= 0.0f) {
            EXPECT_NEAR(t, c.length, 0.15f);
        }
    }
}

TEST(BotAimTest, BestPaddleOffsetSendsTheBallToABreakableBrick) {
    struct Case {
        const char* name;
        std::initializer_list<Brick> bricks;
        float x;
        float scale;
        int sign;  // expected sign of the offset (0: the centre)
    } kCases[] = {
        {"nothing to reach: the centre", {}, 6.5f, 1.0f, 0},
        {"a brick straight above: the centre", {{6, 3, kNormal}}, 6.5f, 1.0f, 0},
        {"the last brick far right: hit right of centre", {{12, 2, kNormal}}, 2.0f, 1.0f, 1},
        {"the last brick far left: hit left of centre", {{0, 2, kNormal}}, 10.0f, 1.0f, -1},
        {"the same with a wide paddle", {{0, 2, kNormal}}, 10.0f, 2.0f, -1},
        {"around a hard brick straight above", {{6, 8, kHard}, {3, 8, kNormal}}, 6.5f, 1.0f, -1},
    };
    const float down = 0.8f;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Level level;
        Fill(level, c.bricks);
        const float offset = Zubrik::BestPaddleOffset(level, c.x, down, c.scale);
        EXPECT_EQ((offset > 0.0f) - (offset < 0.0f), c.sign) << offset;
        EXPECT_LE(std::fabs(offset), 1.6f * c.scale + 1e-4f) << "well within the paddle";
        if (c.bricks.size() != 0) {
            // The chosen hit reaches a breakable brick, as the ball bounces.
            const float angle = Zubrik::PaddleBounceAngle(offset, c.scale);
            const float dir[2] = {std::sin(angle), -down};
            EXPECT_GE(Zubrik::TraceShot(level, c.x, dir), 0.0f);
        }
    }
}

}  // namespace
