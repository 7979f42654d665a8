/*
 * Holds the per-seat match state and the achievement statistics. Players owns both PlayerData
 * seats and one AchievementRelevantInfo, and each of those keeps a reference back to Players for
 * num_players, the winner and the sink. Game events call into AchievementRelevantInfo, whose
 * per-player counters count only seat 0 of a one-player game. FinishedLevel tests the streaks
 * against thresholds, triggers achievements through the sink, stores the all-time counters in the
 * settings group and then advances the streaks. Players::NewGame raises a stored games-played
 * counter.
 */
#include "game/rules/player_data.h"

#include <cstdio>
#include <cstdlib>

#include "engine/foundation/settings.h"
#include "game/base/game_settings.h"

namespace Zubrik {

namespace {

// Settings keys of the six all-time counters, in the order in which SetGet pairs them with its
// fields.
const char* const kCounterKeys[6] = {"num_shot_normal_bricks", "num_shot_hard_bricks",
                                     "num_extra_S", "num_extra_G", "num_extra_E",
                                     "num_extra_M"};

}  // namespace

// --- AchievementRelevantInfo ------------------------------------------------

AchievementRelevantInfo::AchievementRelevantInfo(KX::Settings& owner, Players& p)
    : KX::AdditionalSettingsInfo("achievement_relevant", owner), players(p) {
    // Registers the six keys with default "0" and writes the current counters into the group.
    SetGet(true);
}

bool AchievementRelevantInfo::Counts(const PlayerData& player) const {
    // With no sink the statistics count; with one, its CountsStatistics decides.
    return player.index == 0 && players.num_players == 1 &&
           (!players.achievement_sink || players.achievement_sink->CountsStatistics());
}

void AchievementRelevantInfo::Trigger(u32 number) {
    if (players.achievement_sink)
        players.achievement_sink->TriggerAchievement(number);
}

void AchievementRelevantInfo::NewGameSession() {
    levels_cleared_completely = 0;
    // The streaks start at 1 because they include the level being played; the count of cleared
    // levels starts at 0.
    levels_in_session = levels_without_death = levels_without_normal_shot = 1;
    levels_without_extra = levels_without_hard_shot = 1;
}

void AchievementRelevantInfo::NextLevel() {
    ++levels_in_session;
    ++levels_without_death;
    ++levels_without_normal_shot;
    ++levels_without_extra;
    ++levels_without_hard_shot;
}

void AchievementRelevantInfo::Resurrect(const PlayerData& player) {
    if (Counts(player))
        levels_without_death = 0;
}

void AchievementRelevantInfo::CollectedExtra(const PlayerData& player, u32 kind) {
    // Kinds above 3 are ignored, since extras_collected has four slots.
    if (!Counts(player) || kind > 3)
        return;
    levels_without_extra = 0;
    // From the 50th extra of a kind on, every further one triggers 43 + kind again: 43 for
    // slow-down up to 46 for multi-ball.
    if (++extras_collected[kind] >= 50)
        Trigger(43 + kind);
}

void AchievementRelevantInfo::ShotNormalBrick(const PlayerData& player) {
    if (!Counts(player))
        return;
    levels_without_normal_shot = 0;
    // From the 1000th normal brick on, each shot triggers 47 again.
    if (++shot_normal_bricks >= 1000)
        Trigger(47);
}

void AchievementRelevantInfo::ShotHardBrick(const PlayerData& player) {
    if (!Counts(player))
        return;
    levels_without_hard_shot = 0;
    if (++shot_hard_bricks >= 500)
        Trigger(48);
}

void AchievementRelevantInfo::FinishedLevel(const PlayerData& player, u32 last_level, u32 a, u32 b,
                                            int difficulty) {
    // A two-player game checks only round counts and closeness; it neither stores the counters nor
    // advances the streaks.
    if (players.num_players == 2) {
        const i32 rounds = players.player[0].wins + players.player[1].wins;
        if (rounds == 10)
            Trigger(51);
        else if (rounds == 19 && (players.player[0].wins == 10 || players.player[1].wins == 10))
            Trigger(52);
        // The difference is taken without unsigned wrap: a 4 and b 5 give 1 and trigger 53.
        if ((a > b ? a - b : b - a) == 1)
            Trigger(53);
        return;
    }
    if (!Counts(player))
        return;
    if (!b)
        ++levels_cleared_completely;
    // The streaks include the level just finished, so 1 means this level alone. The chain is
    // else-if, so when last_level is 10 only 32 fires at a 10-level streak.
    if (levels_without_death == 1)
        Trigger(30);
    else if (levels_without_death == 5)
        Trigger(31);
    else if (levels_without_death == 10)
        Trigger(32);
    else if (levels_without_death == last_level)
        Trigger(33);
    // Difficulties other than easy or normal all give 36.
    if (levels_in_session >= last_level)
        Trigger(difficulty == Difficulty_Easy ? 34 : difficulty == Difficulty_Normal ? 35 : 36);
    if (levels_without_extra == 1)
        Trigger(37);
    else if (levels_without_extra == 5)
        Trigger(38);
    else if (levels_without_extra == last_level)
        Trigger(39);
    if (levels_without_normal_shot == 1)
        Trigger(40);
    else if (levels_without_normal_shot == 5)
        Trigger(41);
    else if (levels_without_normal_shot == last_level)
        Trigger(42);
    if (levels_cleared_completely == last_level)
        Trigger(49);
    if (levels_without_hard_shot == last_level)
        Trigger(50);
    // The all-time counters are stored once per finished level, and NextLevel then adds the coming
    // level to every streak.
    SetGet(true);
    NextLevel();
}

void AchievementRelevantInfo::SetGet(bool store) {
    // Each field is paired with kCounterKeys by index.
    u32* const fields[6] = {&shot_normal_bricks, &shot_hard_bricks, &extras_collected[0],
                            &extras_collected[1], &extras_collected[2], &extras_collected[3]};
    // The keys are registered only once per object, on the first SetGet.
    if (!attached) {
        for (const char* key : kCounterKeys)
            RegisterValue(key, "0");
        attached = true;
    }
    for (int i = 0; i < 6; ++i) {
        if (store)
            Set(kCounterKeys[i], *fields[i]);
        else
            *fields[i] = static_cast<u32>(std::strtoul(Get(kCounterKeys[i]).c_str(), nullptr, 10));
    }
}

// --- PlayerData ---------------------------------------------------------------

PlayerData::PlayerData(Players& p, u32 seat) : index(seat), players(p) {
    // Only seat 0 registers the shared counter, so Players registers it once.
    if (seat == 0)
        p.settings.RegisterValue("played_counter", "0");
}

void PlayerData::NewGame(bool full) {
    // A dead seat gets lives and score back even in a non-full game, and this also resets the
    // session streaks shared by both seats.
    if (full || dead) {
        lives = 3;
        score = 0;
        players.achievement_info.NewGameSession();
    }
    if (full)
        wins = 0;
    dead = false;
    energy = 0.5f;
    combo = 0.0f;
}

u32 PlayerData::AddScore(u32 points, bool with_combo) {
    if (dead || players.winner)
        return 0;
    if (with_combo) {
        // The combo is truncated: combo 2.4 multiplies the points by 3 and then rises to 3.6; with
        // the cap at 5 the factor is at most 6.
        points *= static_cast<u32>(combo) + 1;
        combo += 1.2f;
        if (combo > 5.0f)
            combo = 5.0f;
    }
    // The sum is taken in 64 bits so that it cannot wrap before being capped at kMaxScore.
    const u64 total = static_cast<u64>(score) + points;
    score = total > kMaxScore ? kMaxScore : static_cast<u32>(total);
    return points;
}

void PlayerData::AddEnergy(float amount) {
    if (dead)
        return;
    // For example, amount 0.25 adds about 0.56.
    energy += 2.239990234375f * amount;
    if (energy > 1.0f)
        energy = 1.0f;
}

bool PlayerData::ConsumeEnergy(float amount) {
    // True only while energy is still above 0 after the spend; the spend that reaches 0 or below
    // sets it to exactly 0 and returns false.
    if (energy > 0.0f) {
        energy -= 0.5f * amount;
        if (energy > 0.0f)
            return true;
    }
    energy = 0.0f;
    return false;
}

void PlayerData::Update(float dt) {
    // The combo decays by 1.5 per second, so a full combo of 5 runs out in about 3.3 seconds.
    combo -= 1.5f * dt;
    if (combo < 0.0f)
        combo = 0.0f;
}

i32 PlayerData::Resurrect() {
    players.achievement_info.Resurrect(*this);
    // One player with no lives left: the seat stays dead and 0 is returned.
    if (players.num_players == 1) {
        if (lives == 0) {
            combo = 0.0f;
            return 0;
        }
        --lives;
    }
    // A two-player seat always comes back; a one-player seat whose last life was just used (lives
    // now 0) stays dead.
    if (lives != 0 || players.num_players != 1)
        dead = false;
    combo = 0.0f;
    return lives;
}

// --- Players --------------------------------------------------------------------

Players* Players::Access() {
    // Built on the settings singleton on the first call.
    static Players instance(*KX::Settings::Access());
    return &instance;
}

Players::Players(KX::Settings& s)
    : settings(s), achievement_info(s, *this), player{PlayerData(*this, 0), PlayerData(*this, 1)} {}

void Players::NewGame(bool full) {
    winner = nullptr;
    try_again_requested = false;
    for (PlayerData& p : player)
        p.NewGame(full);
    // Reads the stored count, adds one and writes it back, so played_count is the number of this
    // game.
    played_count = static_cast<u32>(std::strtoul(settings.Get("played_counter").c_str(), nullptr, 10)) + 1;
    settings.Set("played_counter", played_count);
}

void Players::SetWinner(PlayerData* p) {
    // Only the first winner of a round counts; null and later calls are ignored until NewGame
    // clears the winner.
    if (winner || !p)
        return;
    winner = p;
    ++p->wins;
}

}  // namespace Zubrik
