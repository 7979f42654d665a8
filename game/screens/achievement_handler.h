// Zubrik::AchievementHandler — the game's 54 achievements in the engine's
// leaderboards and the message that announces a newly earned one on the
// playing screen.
//
// The achievements are registered in id order, each with the title key
// "aid_<name>", the description key "aid_desc_<name>" and its name as the
// online id. They must be registered before the leaderboards file is read
// (the achievements screen does it while the title's screens are built).
//
// Earning: the handler is the players' AchievementSink, so what the match's
// statistics earn reaches Leaderboards::ManuallyTriggerAchievement, which
// marks it achieved (stored with the score tables) and queues its message.
// The match calls Leaderboards::TriggerAchievementMessages every frame; the
// handler then starts the oldest queued message on the normal layout of the
// current top-level state through its variables:
//   showunlock   "1.000000" while a message is to start (the layout sets it
//                back to 0 when it takes the message)
//   unlockalpha  the message's visibility 0..1 (the layout writes it)
//   unlockdesc   the achievement's title in the current language
//   unlockmedal  the achievement's medal texture ("medal_07")
// A message starts only when no other is starting or visible (alpha below
// 0.01) and the state is settled with a normal layout; otherwise the
// achievement stays queued for a later frame.
//
// Achievements belong to the campaign: while a player's level pack is in
// play (the level sets say so) nothing is earned and the statistics stand
// still.
//
// One instance (Access()), alive until exit; main thread only.
#pragma once

#include "game/base/game_types.h"
#include "game/rules/player_data.h"

namespace KX {
class GameManager;
class GameStates;
class Leaderboards;
class LocaleService;
struct Leaderboard_Achievement;
}  // namespace KX

namespace Zubrik {

class LevelSets;

constexpr u32 kAchievementCount = 54;
// Visibility below which a message counts as gone.
constexpr float kUnlockMessageGone = 0.01f;

// The achievement's name ("CompleteLevel1" ...), its online id; null for an
// id of 54 or more.
const char* AchievementName(u32 id);

class AchievementHandler : public AchievementSink {
public:
    static AchievementHandler* Access();

    // Takes the manager's leaderboards, states and texts, registers the 54
    // achievements (once per registry), installs the message hook, takes the
    // program's level sets and becomes the program's players' achievement
    // sink.
    void RegisterAchievements(KX::GameManager* manager);
    // The same on a given registry, with the states whose current state shows
    // the messages and the texts (each may be null); for tests and tools.
    // Does not touch the players.
    void UseLeaderboards(KX::Leaderboards* boards, KX::GameStates* states, KX::LocaleService* locale);

    // Starts the message of `achievement` when possible (see above); false
    // keeps it queued.
    bool OnTriggerAchievementMessage(KX::Leaderboard_Achievement* achievement);
    // Conditions are checked by the game's statistics, never through the
    // registry.
    bool OnCheckAchievementCondition(KX::Leaderboard_Achievement*) { return false; }

    // AchievementSink: marks achievement `number` earned (queues its
    // message), unless a pack is in play.
    void TriggerAchievement(u32 number) override;
    // AchievementSink: false while a pack is in play.
    bool CountsStatistics() const override;

    // Whether achievement `id` is earned (false without leaderboards).
    bool Earned(u32 id) const;
    // Earned achievements of the 54.
    u32 EarnedCount() const;
    // 1 + the number of level achievements earned in a row from the first,
    // at most `last_level` (and at least 1).
    u32 UnlockedLevels(u32 last_level) const;

    KX::GameManager* manager = nullptr;
    KX::Leaderboards* leaderboards = nullptr;  // not owned
    KX::GameStates* states = nullptr;          // not owned
    KX::LocaleService* locale = nullptr;       // not owned
    KX::Leaderboard_Achievement* last_announced = nullptr;
    LevelSets* level_sets = nullptr;           // not owned; null: the campaign only
};

}  // namespace Zubrik
