#include "game/bot.h"

#include <cmath>

#include "engine/app/game_manager.h"
#include "engine/app/input.h"
#include "game/in_game.h"
#include "game/level.h"
#include "game/match_states.h"
#include "game/player_data.h"

namespace Zubrik {

namespace {

constexpr float kWorldToCells = 0.375000924f;
// Frames between two looks at the field: the bot's reaction delay.
constexpr u32 kReactionFrames = 4;

}  // namespace

u32 Bot::SeatTriggers(const InGame& match, const PlayerInGame& seat, u32 index) {
    if (seat.player->dead)
        return 0;
    const u32 base = match.NumPlayers() == 2 ? index * 5 : 0;
    u32 keys = 0;
    // Where the paddle should be.
    const Ball* chase = nullptr;
    bool glued = false;
    for (const Ball& b : seat.balls) {
        if (!b.active)
            continue;
        glued = glued || b.glued;
        if (!b.glued && b.dir[1] > 0.0f && (!chase || b.pos[1] > chase->pos[1]))
            chase = &b;
    }
    if (frame % kReactionFrames == 0) {
        if (chase) {
            // Where the ball will cross the paddle line, folded at the walls,
            // and a little off-centre so the ball leaves at an angle.
            const float rows = 17.9f - chase->pos[1];
            float x = chase->pos[0] + chase->dir[0] / chase->dir[1] * rows;
            for (int i = 0; i < 4 && (x < 0.2f || x > 12.8f); ++i)
                x = x < 0.2f ? 0.4f - x : 25.6f - x;
            const float aim = ((frame / 97 + index) % 3 == 0) ? -0.6f : 0.9f;
            target[index] = (x - 6.5f) * 2.66666f - aim;
        } else if (seat.extra.Falling()) {
            target[index] = seat.extra.pos[0];
        } else if (glued) {
            target[index] = ((frame / 150) % 2 ? 4.0f : -4.0f);
        }
    }
    const float dx = target[index] - seat.paddle_x;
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
        // The laser at a hard brick straight above, while no ball is close.
        const float column_f = seat.paddle_x * kWorldToCells + 6.5f;
        const u32 column = static_cast<u32>(column_f < 0.0f ? 0.0f : column_f);
        u32 first = 0;
        for (int r = 13; r >= 0 && !first; --r)
            first = seat.level.GetType(column, static_cast<u32>(r));
        const bool ball_close = chase && chase->pos[1] > 13.0f;
        if (first == CellType_Hard && seat.player->energy > 0.15f && !ball_close)
            keys |= 1u << (base + 4);
    }
    return keys;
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
            // Panels are answered after a second; the pause screen at once.
            if ((id == StateID_Win1p || id == StateID_WinLose2p || id == StateID_Pause) &&
                panel_time > (id == StateID_Pause ? 0.1f : 1.0f))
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
