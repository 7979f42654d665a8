// Zubrik::Highscores — the highscores screen (state id 3): the ten best
// lines of one difficulty's table, the local list or the service's online
// list, from "layout_highscores.xml".
//
// The screen and its layout talk through layout variables: the screen writes
// "score0".."score9" (score texts) and "name0".."name9" ("rank.  name") and
// "dif_state" (the difficulty shown); the layout writes "dif_state" when the
// player picks another difficulty, "online_state" (online list), and
// "online_page_click" / "back_click" for its buttons. Without a layout the
// navigation commands do the same: left and right change the difficulty, up
// toggles the online list, cancel and okay leave.
//
// Over the game-over panel of a player's level pack the screen shows the
// pack's own table of the difficulty (its local list only).
//
// `online` and `difficulty` survive between visits; the difficulty is taken
// from the setting "difficulty" at every Enter. In online mode the lines are
// refreshed every frame, so the list appears as soon as the reply was read.
#pragma once

#include <memory>

#include "engine/app/game_state.h"
#include "game/base/game_settings.h"
#include "game/base/game_types.h"
#include "game/base/state_ids.h"

namespace Zubrik {

class Highscores : public KX::GameState {
public:
    // `over_title`: opened from the title, whose backdrop the screen darkens;
    // otherwise (over the game-over panel, which darkens the match already)
    // the backdrop stays clear.
    explicit Highscores(bool over_title);
    ~Highscores() override;

    // Loads the layouts, takes the difficulty from the settings (and, when
    // not opened from the title, turns the layout's backdrop fade off) and
    // fills the lines.
    bool Enter() override;
    // Follows the layout's variables (or the commands): leaves, opens the
    // service's page, switches list and difficulty.
    void Update(float dt) override;

    // Writes the ten lines of the current table and list into the normal
    // layout (nothing without one). In online mode an empty list is
    // requested from the service and shows blank lines until it arrives.
    void ScoresToLayout();

    bool online = false;  // show the online list
    u32 difficulty = 1;   // the table shown

private:
    // The normal layout's variable `name` as text ("" without it).
    const char* LayoutText(const char* name);
    void SetLayoutText(const char* name, const char* text);
    bool fresh = false;
    bool over_title;
    std::unique_ptr<GameSettingsView> settings_view;  // null without a settings store
};

}  // namespace Zubrik
