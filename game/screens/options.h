// Zubrik::Options — the options screen (state id 2): music and sound
// volumes, camera, mouse sensitivity, mouse capture in a window, difficulty,
// language, full screen, online scores, the controls and their key
// configuration. The menu variant opens over the title from
// "layout_options.xml"; the pause variant ("layout_options_ingame.xml") is the
// pause screen of a match, with resume and quit-to-title buttons.
//
// The screen and its layout share variables named like the settings:
// "music", "sound", "camera", "mousesensitivity" (numbers 0..1), "difficulty"
// (0..2), "language" (a code), "fullscreen_state", "mouseinwindow_state" and
// "useonlinescores_state" (0/1). SettingsToUI writes them at Enter;
// UIToSettings writes them back in every frame in which no button was
// pressed, so a slider or choice applies at once. Buttons: "back_click"
// (close; in the pause variant: resume), "menu_click" (pause variant: quit to
// the title), "controls_click" (opens Controls: the controls and the key
// configuration), "fullscreen_click", "useonlinescores_click" (on opens
// Login, off clears the stored e-mail). Login and Controls are its
// sub-states.
//
// The pause variant closes on Esc and on the pause key, and on the okay key
// when no control has the focus, without an exit animation; it calls `on_close` first, so that the match learns
// that its pause ended in this frame.
#pragma once

#include <functional>

#include "engine/app/game_state.h"

namespace Zubrik {

class Options : public KX::GameState {
public:
    // `in_game`: the pause variant. `on_close` (may be empty) runs when the
    // pause variant closes, before the close is requested.
    explicit Options(bool in_game, std::function<void()> on_close = {});

    // Loads the layouts of the variant and fills them (SettingsToUI).
    bool Enter() override;
    // Acts on the buttons, or applies the layout's values to the settings;
    // nothing while the key-configuration dialog is shown.
    void Update(float dt) override;

    // Writes the settings into the normal layout's variables.
    void SettingsToUI();
    // Writes the layout's values into the settings ("music", "sound",
    // "camera", "mousesensitivity", "difficulty", "language",
    // "mouseinwindow"); numbers are clamped into their ranges, an unknown
    // language is ignored.
    void UIToSettings();
    // Online scores on or off, as the check box sets them
    // (StoreOnlineScoresChoice); on opens Login.
    void SetOnlineScores(bool on);

    const bool in_game;

private:
    // Acts on the first pressed button; true when one was pressed.
    bool ActOnButtons();
    // Closes the screen (the pause variant: at once, after on_close).
    void Close();
    // A control of the normal layout has the keyboard's focus.
    bool HasFocus() const;

    std::function<void()> on_close;
    bool fresh = false;
};

// The languages offered by the screens, in the order they are offered.
constexpr const char* kLanguages[] = {"en", "de", "fr", "es"};
// True for a code of kLanguages.
bool IsOfferedLanguage(const char* code);

}  // namespace Zubrik
