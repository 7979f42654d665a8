// The match's player records: Zubrik::PlayerData (one per seat: score, lives,
// laser energy, combo, round wins), Zubrik::Players (both seats, the round's
// winner, the games-played counter) and Zubrik::AchievementRelevantInfo (the
// streaks and all-time counts behind the achievements, kept in their own
// settings group "achievement_relevant").
//
// All of it is plain state with rules and no window: tests construct Players
// with their own settings store. The program uses the single instance of
// Players::Access(), created on first use and alive until exit.
//
// Invariants: score <= kMaxScore; energy in [0, 1]; combo in [0, 5]; the
// winner, once set, stays until the next NewGame.
#pragma once

#include "game/base/game_types.h"

#include "engine/foundation/additional_settings_info.h"
#include "engine/foundation/types.h"

namespace KX {
class Settings;
}

namespace Zubrik {

class Players;
class PlayerData;

// Receives the achievements that the statistics earn (numbers 0..53). The
// score tables implement it; without one nothing is triggered.
class AchievementSink {
public:
    virtual ~AchievementSink() = default;
    virtual void TriggerAchievement(u32 number) = 0;
    // False while the match plays levels the achievements do not count (a
    // player's level pack): the statistics then stand still.
    virtual bool CountsStatistics() const { return true; }
};

// Achievements 0 .. 29 are "level 1 cleared" .. "level 30 cleared": a won
// one-player level L earns those of the levels 1 .. L.
constexpr u32 kLevelCompletionAchievements = 30;

// The highest score a seat can reach.
constexpr u32 kMaxScore = 199999999u;

class AchievementRelevantInfo : public KX::AdditionalSettingsInfo {
public:
    // Registers the six all-time counters (default "0") in the group and the
    // group in `owner`; `players` gives the number of players and the sink.
    AchievementRelevantInfo(KX::Settings& owner, Players& players);

    void NewGameSession();
    void NextLevel();
    void Resurrect(const PlayerData& player);
    // kind 0..3: slow-down, glue, extend, multi-ball.
    void CollectedExtra(const PlayerData& player, u32 kind);
    void ShotNormalBrick(const PlayerData& player);
    void ShotHardBrick(const PlayerData& player);
    // One player: `b` false means the level was left with no brick at all.
    // Two players: `a` and `b` are the seats' remaining normal bricks.
    // `difficulty` (0..2) is the one the level was played on.
    void FinishedLevel(const PlayerData& player, u32 last_level, u32 a, u32 b, int difficulty);
    // true: the six all-time counters into the group; false: back.
    void SetGet(bool store) override;

    u32 levels_in_session = 1;
    u32 levels_without_death = 1;
    u32 levels_without_normal_shot = 1;
    u32 levels_without_extra = 1;
    u32 levels_cleared_completely = 0;
    u32 levels_without_hard_shot = 1;
    u32 shot_normal_bricks = 0;
    u32 shot_hard_bricks = 0;
    u32 extras_collected[4] = {0, 0, 0, 0};

private:
    // True when the statistic counts for `player` (seat 0 of a one-player game).
    bool Counts(const PlayerData& player) const;
    void Trigger(u32 number);
    Players& players;
    bool attached = false;
};

class PlayerData {
public:
    PlayerData(Players& players, u32 index);

    // Lives 3, score 0 and fresh session counters when `full` or dead; wins 0
    // when `full`; then alive with energy 0.5 and combo 0.
    void NewGame(bool full);
    // Adds `points` (multiplied by the combo when `with_combo`, which then
    // grows) unless the seat is dead or a winner is set; returns the points
    // granted.
    u32 AddScore(u32 points, bool with_combo);
    // Laser energy from debris: +2.24 * amount, at most 1 (not when dead).
    void AddEnergy(float amount);
    // Spends 0.5 * amount while energy lasts; false once it is used up.
    bool ConsumeEnergy(float amount);
    // Combo decay over `dt` seconds.
    void Update(float dt);
    void Die() { dead = true; }
    // Takes a life in the one-player game; returns the lives left. The seat
    // is alive again while lives remain (always in the two-player game).
    i32 Resurrect();
    void CheckAchievementsPerFrame() {}

    bool dead = false;
    i32 lives = 3;
    u32 score = 0;
    float energy = 0.5f;
    i32 wins = 0;
    float combo = 0.0f;
    u32 index;
    Players& players;
};

class Players {
public:
    // The program's instance, on the settings singleton.
    static Players* Access();
    // Seats 0 and 1 on `settings`; registers "played_counter".
    explicit Players(KX::Settings& settings);
    Players(const Players&) = delete;
    Players& operator=(const Players&) = delete;

    // Starts a game (see PlayerData::NewGame) and counts it in
    // "played_counter".
    void NewGame(bool full);
    // The first call of a round records the winner and counts its win.
    void SetWinner(PlayerData* player);

    KX::Settings& settings;
    AchievementRelevantInfo achievement_info;
    PlayerData player[2];
    PlayerData* winner = nullptr;
    u32 played_count = 0;
    bool try_again_requested = false;
    u32 num_players = 1;
    AchievementSink* achievement_sink = nullptr;  // not owned; may be null
};

}  // namespace Zubrik
