// Zubrik::LevelSelect — the one-player level choice (state 13, a modal
// sub-state of the title): a 6-column grid of level previews from the
// catalogue's preview atlas, with the levels not yet opened shown as the
// locked placeholder.
//
// Locks: level 1 is always open; each level-completion achievement earned in
// a row from the first opens one more level (at most the last level).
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
// sel_name (the level's name), open_count ("7 of 30 open"). The previews
// are drawn by the layout's callback "level_buttons" in layout units.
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
class Layout_Object;
}  // namespace KX

namespace Zubrik {

class Levels;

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
    // `catalogue`: the levels to choose from (null: Levels::Access() at
    // Enter). Not owned; must outlive the screen.
    explicit LevelSelect(Levels* catalogue = nullptr);
    ~LevelSelect() override;

    // Prepare(), the layouts, the preview texture and the drawing callback.
    bool Enter() override;
    void Exit() override;
    void Update(float dt) override;
    // The texture goes with the OpenGL context and comes back with it.
    void Sleep() override;
    void WakeUp() override;

    // Without OpenGL or layouts: the open levels from the achievements, the
    // buttons' rectangles, the selection (the catalogue's current level,
    // brought into the open levels).
    void Prepare();
    // Applies a navigation command; true for a direction, which moves the
    // selection (with one open level it stays) and is used up, so that the
    // layout does not move its focus with it.
    bool Navigate(KX::SpecialCommand command);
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
    std::unique_ptr<KX::VertexList_2f2f4f> buttons;
    u32 preview_texture = 0;
    int selected = 1;
    int shown = -1;
    int unlocked = 1;

private:
    void StartMatch();
    // The selected level's place, number and name into the layout (when the
    // selection changed since the last call).
    void ShowSelection();
    // The layout's text for `key` (the key itself without a locale).
    std::string Text(const char* key) const;
    bool fresh = false;
    float shown_fade = -1.0f;  // the fade the buttons were last built with
    int caption_shown = -1;    // the level whose texts the layout shows
};

}  // namespace Zubrik
