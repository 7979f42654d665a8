#include "game/register_states.h"

#include "engine/app/game_manager.h"
#include "engine/app/input.h"
#include "engine/foundation/settings.h"
#include "engine/foundation/text_crypt.h"
#include "engine/render/ral.h"
#include "game/game_info.h"
#include "game/placeholder_state.h"

namespace Zubrik {

void RegisterStates(KX::GameManager& game_manager) {
    KX::TextCrypt::key = DataFileKey();
    game_manager.RegisterState(new PlaceholderState(StateID_Placeholder, 0.05f, 0.08f, 0.2f));
}

void RegisterTestStates(KX::GameManager& game_manager) {
    PlaceholderState* red = new PlaceholderState(StateID_TestRed, 1.0f, 0.0f, 0.0f);
    red->SetOkayTarget(StateID_TestGreen);
    red->SetUpSubState(StateID_TestBlue);
    red->substates.RegisterState(new PlaceholderState(StateID_TestBlue, 0.0f, 0.0f, 1.0f));
    PlaceholderState* green = new PlaceholderState(StateID_TestGreen, 0.0f, 1.0f, 0.0f);
    green->SetOkayTarget(StateID_TestRed);
    game_manager.RegisterState(red);
    game_manager.RegisterState(green);
}

}  // namespace Zubrik

// ---------------------------------------------------------------------------
// The game's hooks into the engine. They live in this file because the program
// always links it (it calls RegisterStates), so these definitions replace the
// engine's weak defaults.

namespace KX {

// The game starts in a window.
void DefaultSettings(Settings& settings) { settings.RegisterValue("fullscreen", "0"); }

// The game's default bindings: player one on W A S D and Left Alt, player two
// on the cursor keys and Right Alt (its up and down on the opposite keys).
void SetupDefaultInputTriggerMappings(unsigned id, InputTriggerMappingInfo& mapping) {
    static const struct {
        u32 key;
        const char* text;
    } kDefaults[] = {
        {0x20, "A"},           {0x22, "D"},            {0x11, "W"},
        {0x21, "S"},           {0x64, "Left Alt"},     {0x4F, "Cursor Left"},
        {0x4E, "Cursor Right"}, {0x4D, "Cursor Down"}, {0x4C, "Cursor Up"},
        {0x65, "Right Alt"},
    };
    mapping.Clear();
    if (id >= sizeof(kDefaults) / sizeof(kDefaults[0]))
        return;
    mapping.SetKeyboard(kDefaults[id].key);
    mapping.SetText(kDefaults[id].text);
}

// The game draws in step with the display.
void SetupInitialRendererStates() { RAL::VSync(true); }

// Nothing to do on exit.
void ExecuteOnTerminate(GameManager& game_manager) { (void)game_manager; }

}  // namespace KX
