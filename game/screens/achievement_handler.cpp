/*
 * Keeps the single achievement handler: it registers the 54 achievements with the leaderboards,
 * turns queued achievement messages into layout variables and answers which achievements and
 * levels are earned. RegisterAchievements reads the manager's services and hands leaderboards,
 * states and locale to UseLeaderboards, then takes the level sets and becomes the players'
 * achievement sink. UseLeaderboards registers the list only when the first name is not yet known,
 * and installs the message hook that calls OnTriggerAchievementMessage. TriggerAchievement and
 * CountsStatistics both ask level_sets, so a pack in play blocks earning. Earned reads the
 * registry by id, and EarnedCount and UnlockedLevels are built on it.
 */
#include "game/screens/achievement_handler.h"

#include <cstdio>
#include <cstdlib>

#include "engine/app/game_manager.h"
#include "engine/app/game_state.h"
#include "engine/foundation/settings.h"
#include "engine/layout/layout.h"
#include "engine/online/leaderboards.h"
#include "game/rules/level_sets.h"

namespace Zubrik {

namespace {

// In id order; the id is the position.
const char* const kAchievementNames[kAchievementCount] = {
    "CompleteLevel1", "CompleteLevel2", "CompleteLevel3", "CompleteLevel4", "CompleteLevel5",
    "CompleteLevel6", "CompleteLevel7", "CompleteLevel8", "CompleteLevel9", "CompleteLevel10",
    "CompleteLevel11", "CompleteLevel12", "CompleteLevel13", "CompleteLevel14", "CompleteLevel15",
    "CompleteLevel16", "CompleteLevel17", "CompleteLevel18", "CompleteLevel19", "CompleteLevel20",
    "CompleteLevel21", "CompleteLevel22", "CompleteLevel23", "CompleteLevel24", "CompleteLevel25",
    "CompleteLevel26", "CompleteLevel27", "CompleteLevel28", "CompleteLevel29", "CompleteLevel30",
    "1LevelWithoutLosingLive", "5LevelsInRowWithoutLosingLive", "10LevelsInRowWithoutLosingLive",
    "AllLevelsInRowWithoutLosingLive", "AllLevelsInRowInEasy", "AllLevelsInRowInNormal",
    "AllLevelsInRowInHard", "1LevelNoExtra", "5LevelsInRowNoExtra", "AllLevelsInRowNoExtra",
    "1LevelNoLaser", "5LevelsInRowNoLaser", "AllLevelsInRowNoLaser", "Collect50S", "Collect50G",
    "Collect50E", "Collect50M", "Shoot1000NormalBricks", "Shoot500SolidBricks",
    "FinishAllLevelsInRowBlank", "FinishAllLevelsInRowDontShootSolid", "10RoundsDuelMode",
    "DuelMode10to9", "DefeatOpponentBy1Brick"};

}  // namespace

// Ids of kAchievementCount or more give nullptr, which lets callers use 54 to mean "no medal".
const char* AchievementName(u32 id) { return id < kAchievementCount ? kAchievementNames[id] : nullptr; }

AchievementHandler* AchievementHandler::Access() {
    // A function-local static, built on the first call and shared by every caller.
    static AchievementHandler handler;
    return &handler;
}

void AchievementHandler::RegisterAchievements(KX::GameManager* game_manager) {
    // The manager is stored even when null; with a null manager the other members keep their
    // earlier values.
    manager = game_manager;
    if (!game_manager)
        return;
    // The dynamic_cast yields null when the service is not a KX::Leaderboards, and UseLeaderboards
    // then stores only the states and texts.
    UseLeaderboards(dynamic_cast<KX::Leaderboards*>(game_manager->Services().leaderboards), &game_manager->states,
                    game_manager->Services().locale);
    level_sets = LevelSets::Access();
    Players::Access()->achievement_sink = this;
}

void AchievementHandler::UseLeaderboards(KX::Leaderboards* boards, KX::GameStates* state_registry,
                                         KX::LocaleService* texts) {
    leaderboards = boards;
    states = state_registry;
    locale = texts;
    last_announced = nullptr;
    // Without leaderboards no hook is installed, so no message starts and Earned answers false.
    if (!boards)
        return;
    // Registering twice would append a second list that no id reaches.
    if (!boards->GetAchievementByOnlineID(kAchievementNames[0]))
        for (u32 id = 0; id < kAchievementCount; ++id) {
            // The longest name, "FinishAllLevelsInRowDontShootSolid" (34 characters), plus the
            // "aid_desc_" prefix fits well within 64 bytes.
            char title[64];
            char description[64];
            std::snprintf(title, sizeof(title), "aid_%s", kAchievementNames[id]);
            std::snprintf(description, sizeof(description), "aid_desc_%s", kAchievementNames[id]);
            boards->RegisterAchievement(id, title, description, kAchievementNames[id]);
        }
    // The hook is installed on every call, even when the list was already registered, and it
    // captures this, which lives until exit.
    boards->on_achievement_message = [this](KX::Leaderboard_Achievement* a) {
        return OnTriggerAchievementMessage(a);
    };
}

bool AchievementHandler::OnTriggerAchievementMessage(KX::Leaderboard_Achievement* achievement) {
    // Returning false leaves the achievement queued, so it is offered again on a later frame while
    // states are switching or absent.
    if (!states || !achievement || states->ChangePending() || !states->Current())
        return false;
    KX::Layout* layout = dynamic_cast<KX::Layout*>(states->Current()->GetLayout(KX::GameStateLayout_Normal));
    if (!layout)
        return false;
    // A message is still starting while showunlock is true, and is still visible while unlockalpha
    // is 0.01 or more; at alpha 0.005 it counts as gone and a new one may start.
    if (KX::SettingToBool(layout->FindVariable("showunlock")->text.c_str()) ||
        std::strtof(layout->FindVariable("unlockalpha")->text.c_str(), nullptr) >= kUnlockMessageGone)
        return false;
    last_announced = achievement;
    char one[32];
    // "%f" writes 1.0 as "1.000000", the value the layout expects.
    std::snprintf(one, sizeof(one), "%f", 1.0);
    layout->SetVariable("showunlock", one);
    const KX::TString& title = locale ? locale->GetByNameDirect(achievement->name.c_str()) : achievement->name;
    // An empty translation falls back to the raw name, so the message never shows a blank title.
    layout->SetVariable("unlockdesc", title.IsEmpty() ? achievement->name.c_str() : title.c_str());
    char medal[16];
    // "%02u" pads to two digits: id 7 gives "medal_07". Ids 0..53 pass through % 100 unchanged.
    std::snprintf(medal, sizeof(medal), "medal_%02u", achievement->id % 100);
    layout->SetVariable("unlockmedal", medal);
    return true;
}

void AchievementHandler::TriggerAchievement(u32 number) {
    if (leaderboards && CountsStatistics())
        leaderboards->ManuallyTriggerAchievement(number);
}

// True when there are no level sets (campaign only) or no pack is in play.
bool AchievementHandler::CountsStatistics() const { return !(level_sets && level_sets->PackInPlay()); }

bool AchievementHandler::Earned(u32 id) const {
    const KX::Leaderboard_Achievement* a = leaderboards ? leaderboards->GetAchievementByID(id) : nullptr;
    return a && a->achieved;
}

u32 AchievementHandler::EarnedCount() const {
    u32 count = 0;
    for (u32 id = 0; id < kAchievementCount; ++id)
        count += Earned(id) ? 1 : 0;
    return count;
}

u32 AchievementHandler::UnlockedLevels(u32 last_level) const {
    u32 unlocked = 1;
    // The count stops at the first unearned level achievement: with ids 0 and 1 earned and 2 not,
    // unlocked is 3. A last_level of 2 caps it at 2, and a last_level of 0 still yields 1.
    for (u32 id = 0; id < kLevelCompletionAchievements && Earned(id); ++id)
        ++unlocked;
    if (unlocked > last_level)
        unlocked = last_level;
    return unlocked ? unlocked : 1;
}

}  // namespace Zubrik
