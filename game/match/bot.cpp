#include "game/match/bot.h"

#include <cmath>

#include "engine/app/game_manager.h"
#include "engine/app/input.h"
#include "game/rules/ball.h"
#include "game/rules/field_geometry.h"
#include "game/match/in_game.h"
#include "game/rules/level.h"
#include "game/match/match_states.h"
#include "game/rules/player_data.h"

namespace Zubrik {

namespace {

using namespace Field;

// Frames between two looks at the field: the bot's reaction delay.
constexpr u32 kReactionFrames = 4;
// The row where a ball coming down meets the paddle.
constexpr float kPaddleRow = 17.97f;
// Laser the breakable bricks too once this few are left.
constexpr u32 kLaserLastBricks = 4;
// Energy above which the laser also burns breakable bricks, and how many
// columns the paddle goes aside for one while the balls rise.
constexpr float kLaserEnergy = 0.5f;
constexpr int kLaserReach = 6;
// Rising balls below this row may come back soon: the paddle goes for an
// extra or a laser shot only when every ball is above it (or the extra is
// within this many world units).
constexpr float kSpareRow = 9.0f;
constexpr float kNearExtra = 6.0f;
// Hits at most this far from the paddle's centre (a share of its half
// width), so that the last bounce's jitter cannot make the ball miss.
constexpr float kAimReach = 0.64f;

// The type of the lowest brick in `column` (CellType_Empty when none) and,
// in `row` when given, its row.
u32 LowestBrick(const Level& level, u32 column, int* row = nullptr) {
    for (int r = static_cast<int>(Level::kRows) - 1; r >= 0; --r)
        if (const u32 type = level.GetType(column, static_cast<u32>(r))) {
            if (row)
                *row = r;
            return type;
        }
    return CellType_Empty;
}

// The lowest brick of `column` is hard and shields a breakable one above.
bool ShieldsBreakable(const Level& level, u32 column) {
    int row = 0;
    if (LowestBrick(level, column, &row) != CellType_Hard)
        return false;
    for (int r = row - 1; r >= 0; --r)
        if (level.GetType(column, static_cast<u32>(r)) == CellType_Normal)
            return true;
    return false;
}

// Some column's lowest brick is hard and shields a breakable one: the
// laser's energy is kept for those.
bool HasShieldedBricks(const Level& level) {
    for (u32 c = 0; c < Level::kColumns; ++c)
        if (ShieldsBreakable(level, c))
            return true;
    return false;
}

// Laser energy that burns through the lowest brick of `column` in one go
// (beam growth at 0.25 per second, burning at 0.5, a hard brick in 0.5 s
// less what it already glows), with a little to spare.
float EnergyToBurn(const Level& level, u32 column) {
    int row = 0;
    const u32 type = LowestBrick(level, column, &row);
    const Cell* cell = level.GetCell(column, static_cast<u32>(row));
    if (type == CellType_Empty || !cell)
        return 1e9f;
    const float burn_seconds = (1.0f - cell->burn) / (type == CellType_Hard ? 2.0f : 6.0f);
    const float grow_seconds = (24.0f - 1.3333f * static_cast<float>(row)) / 70.0f;
    return 0.5f * burn_seconds + 0.25f * grow_seconds + 0.05f;
}

}  // namespace

float TraceShot(const Level& level, float x, const float dir[2]) {
    constexpr float kStep = 0.1f, kMaxLength = 60.0f;
    float p[2] = {x, kPaddleRow}, d[2] = {dir[0], dir[1]};
    const float len = std::sqrt(d[0] * d[0] + d[1] * d[1]);
    if (len < 1e-6f)
        return -kMaxLength;
    d[0] /= len;
    d[1] /= len;
    int bounces = 0;
    for (float travelled = 0.0f; travelled < kMaxLength; travelled += kStep) {
        const float prev[2] = {p[0], p[1]};
        p[0] += d[0] * kStep;
        p[1] += d[1] * kStep;
        if (p[0] < kWallLeft) {
            p[0] = 2.0f * kWallLeft - p[0];
            d[0] = std::fabs(d[0]);
        } else if (p[0] > kWallRight) {
            p[0] = 2.0f * kWallRight - p[0];
            d[0] = -std::fabs(d[0]);
        }
        if (p[1] < kWallTop) {
            p[1] = 2.0f * kWallTop - p[1];
            d[1] = std::fabs(d[1]);
        }
        if (d[1] > 0.0f && p[1] >= kPaddleRow)
            return -travelled;
        // A brick is hit within its margins beyond its cell.
        bool bounced = false;
        for (int r = static_cast<int>(std::ceil(p[1] - kBrickBottom));
             r <= static_cast<int>(std::floor(p[1] - kBrickTop)) && !bounced; ++r)
            for (int c = static_cast<int>(std::ceil(p[0] - kBrickRight));
                 c <= static_cast<int>(std::floor(p[0] - kBrickLeft)); ++c) {
                if (r < 0 || c < 0)
                    continue;
                const u32 type = level.GetType(static_cast<u32>(c), static_cast<u32>(r));
                if (type == CellType_Normal)
                    return travelled;
                if (type != CellType_Hard)
                    continue;
                if (++bounces > 4)
                    return -travelled;
                // Came in through the top or bottom edge when it was already
                // within the brick's columns.
                if (prev[0] > c + kBrickLeft && prev[0] < c + kBrickRight)
                    d[1] = -d[1];
                else
                    d[0] = -d[0];
                p[0] = prev[0];
                p[1] = prev[1];
                bounced = true;
                break;
            }
    }
    return -kMaxLength;
}

float BestPaddleOffset(const Level& level, float x, float down, float paddle_scale, bool* reaches) {
    float best = 0.0f, best_value = -1e9f;
    // Offsets from the centre outwards, so that ties keep the safer hit.
    for (int i = 0; i <= 16; ++i) {
        const int k = (i & 1) ? (i + 1) / 2 : -(i / 2);
        const float offset = kAimReach * 2.5f * paddle_scale * static_cast<float>(k) / 8.0f;
        const float angle = PaddleBounceAngle(offset, paddle_scale);
        const float dir[2] = {std::sin(angle), -down};
        const float t = TraceShot(level, x, dir);
        const float value = t >= 0.0f ? 1000.0f - t : t;
        if (value > best_value) {
            best_value = value;
            best = offset;
        }
    }
    if (reaches)
        *reaches = best_value >= 0.0f;
    return best_value >= 0.0f ? best : 0.0f;
}

u32 Bot::SeatTriggers(const InGame& match, const PlayerInGame& seat, u32 index) {
    if (seat.player->dead)
        return 0;
    const u32 base = match.NumPlayers() == 2 ? index * 5 : 0;
    u32 keys = 0;
    const Ball* chase = nullptr;  // the lowest ball coming down
    const Ball* rising = nullptr;  // the lowest ball going up
    bool glued = false;
    for (const Ball& b : seat.balls) {
        if (!b.active)
            continue;
        glued = glued || b.glued;
        const Ball*& lowest = b.dir[1] > 0.0f ? chase : rising;
        if (!b.glued && (!lowest || b.pos[1] > lowest->pos[1]))
            lowest = &b;
    }
    if (!chase || aimed[index] != 1 + chase->index)
        aimed[index] = 0;
    if (frame % kReactionFrames == 0)
        ChooseTarget(seat, index, chase, rising, glued);
    // While the laser burns a brick the paddle holds still (a moving beam
    // heats several bricks and burns none); the burn stops when a ball
    // comes close.
    const float dx = firing[index] && seat.laser.On() ? 0.0f : target[index] - seat.paddle_x;
    const bool two = match.NumPlayers() == 2;
    // In the duel a seat steers with up and down (its field is turned).
    if (dx < -0.3f)
        keys |= 1u << (base + (two ? 2 : 0));
    else if (dx > 0.3f)
        keys |= 1u << (base + (two ? 3 : 1));
    if (glued) {
        glued_time[index] += 1.0f / 60.0f;
        if (glued_time[index] > 0.5f && (frame & 1))
            keys |= 1u << (base + 4);
    } else {
        glued_time[index] = 0.0f;
        firing[index] = WantsLaser(seat, index, chase);
        if (firing[index])
            keys |= 1u << (base + 4);
    }
    return keys;
}

void Bot::ChooseTarget(const PlayerInGame& seat, u32 index, const Ball* chase, const Ball* rising, bool glued) {
    if (chase) {
        // Where the ball will cross the paddle line, folded at the walls.
        const float rows = kPaddleRow - chase->pos[1];
        float x = chase->pos[0] + chase->dir[0] / chase->dir[1] * rows;
        for (int i = 0; i < 4 && (x < kWallLeft || x > kWallRight); ++i)
            x = x < kWallLeft ? 2.0f * kWallLeft - x : 2.0f * kWallRight - x;
        // The aim is chosen once the ball is below the bricks, where the
        // field it will fly back into no longer changes on its way down.
        if (!aimed[index] && chase->pos[1] > static_cast<float>(Level::kRows)) {
            bool reaches = true;
            offset[index] = BestPaddleOffset(seat.level, x, chase->dir[1], seat.paddle_scale, &reaches);
            shut_in[index] = !reaches;
            aimed[index] = 1 + chase->index;
        }
        target[index] = ColumnToWorldX(x) - (aimed[index] ? offset[index] : 0.0f);
    } else if (glued) {
        target[index] = seat.extra.Falling() ? seat.extra.pos[0] : ((frame / 150) % 2 ? 4.0f : -4.0f);
    } else if (rising && rising->pos[1] > kSpareRow &&
               !(seat.extra.Falling() && std::fabs(seat.extra.pos[0] - seat.paddle_x) < kNearExtra)) {
        // A rising ball still this low may bounce straight back: the
        // paddle stays under it.
        target[index] = ColumnToWorldX(rising->pos[0]);
    } else if (seat.extra.Falling()) {
        target[index] = seat.extra.pos[0];
    } else {
        AimLaser(seat, index);
    }
}

void Bot::AimLaser(const PlayerInGame& seat, u32 index) {
    // Every ball is high on its way up: time to burn the nearest brick
    // within reach whose lowest brick is breakable, or, when the balls
    // cannot reach any breakable brick, the nearest hard brick that shields
    // one.
    const int here = static_cast<int>(WorldXToColumn(seat.paddle_x));
    const bool open = seat.player->energy > kLaserEnergy && !HasShieldedBricks(seat.level);
    const int reach = shut_in[index] ? 2 * static_cast<int>(Level::kColumns) : kLaserReach;
    for (int d = 0; d <= reach && (open || shut_in[index]); ++d) {
        const int c = here + ((d & 1) ? (d + 1) / 2 : -(d / 2));
        if (c < 0 || c >= static_cast<int>(Level::kColumns))
            continue;
        const u32 column = static_cast<u32>(c);
        const bool wanted = shut_in[index]
                                ? ShieldsBreakable(seat.level, column) &&
                                      seat.player->energy >= EnergyToBurn(seat.level, column)
                                : LowestBrick(seat.level, column) == CellType_Normal;
        if (wanted) {
            target[index] = ColumnToWorldX(static_cast<float>(c) + 0.5f);
            return;
        }
    }
}

bool Bot::WantsLaser(const PlayerInGame& seat, u32 index, const Ball* chase) const {
    // The laser at a brick straight above, while no ball is close.
    const float column_f = WorldXToColumn(seat.paddle_x);
    const u32 column = static_cast<u32>(column_f < 0.0f ? 0.0f : column_f);
    const u32 first = LowestBrick(seat.level, column);
    const bool ball_close = chase && chase->pos[1] > 13.0f;
    // Breakable bricks are left to the ball while energy is short (except
    // the last few). A hard brick is worth the energy only when it shields a
    // breakable one and the energy burns it through in one go: a half-burnt
    // brick cools down again.
    const float energy = seat.player->energy;
    bool worth_it = false;
    if (first == CellType_Normal)
        worth_it = seat.level.normal_remaining <= kLaserLastBricks ||
                   (!HasShieldedBricks(seat.level) && energy > (firing[index] ? 0.05f : kLaserEnergy));
    else if (first == CellType_Hard)
        worth_it = ShieldsBreakable(seat.level, column) && (firing[index] || energy >= EnergyToBurn(seat.level, column));
    return worth_it && energy > 0.0f && !ball_close;
}

std::string Bot::Frame(KX::GameManager& game_manager) {
    ++frame;
    std::string lines;
    u32 want = 0;
    bool okay = false;
    InGame* match = dynamic_cast<InGame*>(game_manager.CurrentState());
    if (match && !game_manager.states.ChangePending()) {
        KX::GameState* deepest = match->GetCurrentSubStateDeep();
        if (deepest) {
            panel_time += 1.0f / 60.0f;
            const int id = deepest->id;
            // Panels are answered after a second. The pause screen is left to
            // the person watching: whoever paused resumes.
            if ((id == StateID_Win1p || id == StateID_WinLose2p) && panel_time > 1.0f)
                okay = !okay_down;
        } else {
            panel_time = 0.0f;
            for (u32 i = 0; i < match->seats.size(); ++i)
                want |= SeatTriggers(*match, *match->seats[i], i);
        }
    }
    const KX::Input& input = game_manager.input;
    for (u32 id = 0; id < 10; ++id) {
        const bool now = (want >> id) & 1u, before = (held >> id) & 1u;
        if (now == before)
            continue;
        const KX::InputTrigger* t = input.GetInputTriggerByID(id);
        if (!t || t->mapping.device[0] != KX::kKeyboardDevice0)
            continue;
        lines += std::string("key ") + (now ? "down " : "up ") + std::to_string(t->mapping.key) + "\n";
    }
    held = want;
    if (okay != okay_down) {
        lines += std::string("key ") + (okay ? "down" : "up") + " Return\n";
        okay_down = okay;
    }
    return lines;
}

}  // namespace Zubrik
