// Zubrik::Achievements — the achievements screen (state 4, a sub-state of
// the title): the 54 medals, earned ones bright and the others faded, the
// number earned, and the title and description of the medal that has the
// focus (a medal takes it when the pointer presses it, and the navigation
// commands move it).
//
// Its constructor registers the achievements (AchievementHandler) so that
// they exist before the leaderboards file is read: the screen is built with
// the title's screens at start-up.
//
// Layout "layout_achievements.xml", variables written here: won0 .. won53
// ("1.000000" earned, "0.300000" not), unlocked (the translated "%u of %u
// unlocked" with the count and 54), focus_title and focus_desc (texts of
// the focused medal, empty without one), focus_won ("1" when the focused
// medal is earned). Read: back_click (also the cancel command; the pause
// command, a pad's start button, leaves too, as pads have no cancel). The score service has
// no page of achievements, so the screen offers no web-page button.
#pragma once

#include <string>

#include "engine/app/game_state.h"
#include "game/base/game_types.h"

namespace KX {
class Layout;
}

namespace Zubrik {

// Opacity of a medal not earned yet.
constexpr float kMedalFaded = 0.3f;

class Achievements : public KX::GameState {
public:
    Achievements();

    bool Enter() override;
    void Update(float dt) override;

    // Writes won0 .. won53 and unlocked into `layout`; returns the count.
    u32 ShowMedals(KX::Layout& layout);
    // Writes the texts of medal `id` (54 or more: none) into `layout`.
    void ShowFocus(KX::Layout& layout, u32 id);
    // The medal id of the layout's focused animation item ("medalNN"), or
    // 54 and more without one.
    static u32 FocusedMedal(const KX::Layout& layout);

private:
    std::string Text(const char* key) const;
    u32 focus_shown = ~0u;
};

}  // namespace Zubrik
