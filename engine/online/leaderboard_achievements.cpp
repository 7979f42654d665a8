// Achievements of KX::Leaderboards: registered by the game, marked achieved
// once, and announced one at a time through on_achievement_message, oldest
// first. A message the hook cannot show yet stays first in the queue.
#include "engine/online/leaderboards.h"

namespace KX {

Leaderboard_Achievement* Leaderboards::RegisterAchievement(u32 id, const char* name, const char* description,
                                                           const char* online_id) {
    Leaderboard_Achievement* a = new Leaderboard_Achievement;
    a->id = id;
    a->name = name;
    a->description = description;
    a->online_id = online_id;
    a->owner = this;
    if (!achievements.Add(a)) {
        delete a;
        return nullptr;
    }
    return a;
}

Leaderboard_Achievement* Leaderboards::GetAchievementByID(u32 id) const {
    if (id < achievements.Count() && achievements[id]->id == id)
        return achievements[id];
    for (Leaderboard_Achievement* a : achievements)
        if (a->id == id)
            return a;
    return nullptr;
}

Leaderboard_Achievement* Leaderboards::GetAchievementByOnlineID(const char* text) const {
    if (!text)
        return nullptr;
    for (Leaderboard_Achievement* a : achievements)
        if (a->online_id == text)
            return a;
    return nullptr;
}

void Leaderboards::ManuallyTriggerAchievement(u32 id) {
    Leaderboard_Achievement* a = GetAchievementByID(id);
    if (!a || a->achieved)
        return;
    a->achieved = true;
    if (on_achievement_message && message_queue.IndexOf(a) < 0)
        message_queue.Add(a);
    dirty = true;
}

void Leaderboards::TriggerAchievementMessages() {
    if (message_queue.Count() == 0 || !on_achievement_message)
        return;
    if (on_achievement_message(message_queue[0]))
        message_queue.RemoveAt(0);
}

}  // namespace KX
