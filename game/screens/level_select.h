// Zubrik::LevelSelect — the one-player level choice (state 13, a modal
// sub-state of the title): a 6-column grid of level previews from the
// catalogue's preview atlas, with the levels not yet opened shown as the
// locked placeholder.
//
// Level sets: beside the campaign, each player's level pack is a set of its
// own (LevelSets). With packs present a row above the grid names the set
// shown ("‹ Campaign ›"); up from the grid's top row focuses it, left and
// right (or okay, or the pointer on its arrows) change the set, down goes
// back to the grid. The screen first opens on the chosen set (LevelSets) and
// later on the set it showed last; starting a match chooses the set shown. Without packs the row is hidden and up wraps
// within the grid as before.
//
// Locks: in the campaign level 1 is always open and each level-completion
// achievement earned in a row from the first opens one more level (at most
// the last level); every level of a pack is open from the start.
//
// Choosing: the navigation commands move the selection (left/right by one,
// up/down by a row of six) and wrap around within the open levels; okay, or
// the layout's play button (play_click), starts the match at the selected
// level; a pointer press on an open level's preview selects it; the back
// button (back_click), the cancel command and the pause command (a pad's
// start button: pads have no cancel) close the screen.
//
// Layout "layout_level_select.xml" (variables written here): sel_x, sel_y
// (centre of the selected preview, layout units), sel_caption ("Level 7"),
// sel_name (the level's name), open_count ("7 of 30 open"; for a pack its
// author and its number of levels), has_sets ("1" with packs), set_title
// (the campaign's translated name or the pack's title), set_focus ("1"
// while the set row has the focus). The layout's arrows set set_prev_click
// and set_next_click. The previews are drawn by the layout's callback
// "level_buttons" in layout units.
//
// The preview texture lives in the OpenGL context: it is created on Enter,
// deleted on Sleep and Exit and created again on WakeUp.
#pragma once

#include <memory>
#include <string>

#include "engine/app/game_state.h"
#include "engine/foundation/tstring.h"
#include "engine/render/vertex_list.h"
#include "game/base/game_types.h"

namespace KX {
class Layout;
class Layout_Object;
}  // namespace KX

namespace Zubrik {

class Levels;
class LevelSets;

// Geometry of the grid in layout units: level i (from 1, j = i - 1) covers
// left = kLevelGridLeft + kLevelGridStepX * (j mod 6),
// top = kLevelGridTop + kLevelGridStepY * (j div 6), and the button size.
constexpr u32 kLevelGridColumns = 6;
constexpr float kLevelGridLeft = 225.0f;
constexpr float kLevelGridTop = 170.0f;
constexpr float kLevelGridStepX = 150.0f;
constexpr float kLevelGridStepY = 88.84615f;
constexpr float kLevelButtonWidth = 100.0f;
constexpr float kLevelButtonHeight = 53.846153f;
// Opacity of an open level's preview that is not selected.
constexpr float kLevelUnselectedAlpha = 0.3f;

class LevelSelect : public KX::GameState {
public:
    // `catalogue`: the only levels to choose from, as the campaign (null:
    // the program's level sets, LevelSets::Access(), at Enter). Not owned;
    // must outlive the screen.
    explicit LevelSelect(Levels* catalogue = nullptr);
    // The sets to choose from (not owned; must outlive the screen).
    explicit LevelSelect(LevelSets* level_sets);
    ~LevelSelect() override;

    // Prepare(), the layouts, the preview texture and the drawing callback.
    bool Enter() override;
    void Exit() override;
    void Update(float dt) override;
    // The texture goes with the OpenGL context and comes back with it.
    void Sleep() override;
    void WakeUp() override;

    // Without OpenGL or layouts: the set shown (the chosen one on the first
    // call), the open levels, the buttons' rectangles, the selection (the
    // set's current level, brought into the open levels).
    void Prepare();
    // Applies a navigation command; true for a direction, which moves the
    // selection (with one open level it stays) or, on the set row, changes
    // the set, and is used up, so that the layout does not move its focus
    // with it.
    bool Navigate(KX::SpecialCommand command);
    // Shows the set `step` places on (wrapping round; the campaign is set 0)
    // and keeps the set row focused. Nothing without packs.
    void SwitchSet(int step);
    // The set shown (0 the campaign).
    u32 SetShown() const { return set_index; }
    // Whether the set row has the focus (selected is then 0).
    bool SetRowFocused() const { return selected == 0; }
    // The open level whose button contains (x, y) in layout units; 0 none.
    u32 LevelAt(float x, float y) const;
    // Rebuilds the buttons' vertices when the selection or `fade` (the
    // layout's opacity, 0..1) changed since the last build.
    void RefreshButtons(float fade);
    // `selected` moved by `step` and wrapped into 1 .. `open`.
    static int Wrap(int selected, int step, int open);

    // Draws the buttons (the layout's callback; layout units current).
    void RenderCallback(KX::Layout_Object* object, const KX::TString& text);

    // Colour alpha of the vertices of level i's button (1-based), as last
    // built; for tests.
    float ButtonAlpha(u32 level) const;
    // The texture rectangle of level i's button as last built (left, top,
    // right, bottom); for tests.
    void ButtonUV(u32 level, float uv[4]) const;

    Levels* levels;
    LevelSets* sets = nullptr;  // not owned
    std::unique_ptr<KX::VertexList_2f2f4f> buttons;
    u32 preview_texture = 0;
    int selected = 1;
    int shown = -1;
    int unlocked = 1;

private:
    // Levels, locks and buttons of the set shown; the selection brought
    // into the open levels.
    void ShowSet();
    void StartMatch();
    // The arrows' clicks of the set row.
    void TakeSetClicks(KX::Layout* layout);
    // The selected level's place, number and name into the layout (when the
    // selection changed since the last call).
    void ShowSelection();
    // The layout's text for `key` (the key itself without a locale).
    std::string Text(const char* key) const;
    bool fresh = false;
    float shown_fade = -1.0f;  // the fade the buttons were last built with
    int caption_shown = -1;    // the level whose texts the layout shows
    int set_caption_shown = -1;  // the set whose texts the layout shows
    u32 set_index = 0;
    bool set_prepared = false;     // the chosen set was taken (first Prepare)
    std::unique_ptr<LevelSets> own_sets;  // the sets of a lone catalogue
};

}  // namespace Zubrik
