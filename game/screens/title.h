// Zubrik::Title — the main menu (state 1) over the scrolling voxel
// lettering (TitleLettering) that the player can shoot apart with the held
// pointer.
//
// Layouts: entered with "layout_enter_fade.xml" when there was no previous
// top-level state or it was the title itself, else with
// "layout_enter_rollo.xml" (the shutter of the match opens); normal
// "layout_title.xml" (logo, menu, title_stars, music_title); exit
// "layout_exit_rollo.xml". The normal layout draws the lettering where its
// item with the callback "lettering" stands.
//
// The layout's buttons set play_click (one player), play2p_click (duel),
// options_click, hiscore_click, achievements_click, exit_click and
// update_click (the notice's link). The title writes "has_options",
// "has_highscores" and "has_achievements" ("1" when that sub-state is
// registered, so the layout shows no button that would do nothing) and,
// when the update check reported a newer version, "update_shown" = "1" and
// "update_text".
//
// One player opens LevelSelect (13) when it is registered, else starts the
// match at level 1; the duel changes to InGame (7); quit ends the program.
// On the first title frame of a run Welcome (8) opens when it is
// registered (once per run: the title lives for the whole run).
//
// The pool of the lettering's pieces is made with the title and lives as
// long; the lettering's world lives from Enter to Exit.
#pragma once

#include "engine/app/game_state.h"
#include "engine/foundation/tstring.h"
#include "game/screens/text_pieces.h"
#include "game/screens/title_lettering.h"

namespace KX {
class VoxelModel;
class Layout_Object;
}

namespace Zubrik {

class Title : public KX::GameState {
public:
    Title();
    ~Title() override;

    // Shows the pointer, loads the layouts, builds the lettering, fills the
    // menu's variables.
    bool Enter() override;
    // Base update, lettering, shooting, welcome, then the menu's buttons
    // (only when no change is pending and no sub-state is open).
    void Update(float dt) override;
    // Clears the window; the layouts draw the rest (the lettering through
    // the normal layout's callback).
    void Render() override;
    // Releases the models and the lettering's world.
    void Exit() override;

    // The normal layout's callback: draws the lettering for "lettering".
    void RenderCallback(KX::Layout_Object* object, const KX::TString& text);

    // The https page shown with the update notice ("" when there is none).
    const KX::TString& UpdatePage() const { return update_page; }

    // Opens Welcome on the first title frame of this run.
    bool welcome_pending = true;
    TextPiecePool pieces;
    TitleLettering lettering;

private:
    void HandleMenu();
    void PlayOnePlayer();
    void ShowUpdateNotice();
    KX::VoxelModel* text_models[2] = {nullptr, nullptr};  // [0] back, [1] front
    KX::TString update_page;
};

}  // namespace Zubrik
