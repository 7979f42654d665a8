#include "game/setup/engine_hooks.h"

#include <cstdio>

#include "engine/app/input.h"
#include "engine/foundation/settings.h"
#include "engine/render/ral.h"
#include "game/base/game_settings.h"
#include "game/match/in_game.h"
#include "platform/key_table.h"

namespace Zubrik {

namespace {

// The game's default bindings: player one on W A S D and Left Alt, player two
// on the cursor keys and Right Alt (its up and down on the opposite keys).
void SetupDefaultInputTriggerMappings(unsigned id, KX::InputTriggerMappingInfo& mapping) {
    static const struct {
        KX::u32 key;
        const char* text;
    } kDefaults[] = {
        {KX::RawKey_A, "A"},
        {KX::RawKey_D, "D"},
        {KX::RawKey_W, "W"},
        {KX::RawKey_S, "S"},
        {KX::RawKey_LeftAlt, "Left Alt"},
        {KX::RawKey_CursorLeft, "Cursor Left"},
        {KX::RawKey_CursorRight, "Cursor Right"},
        {KX::RawKey_CursorDown, "Cursor Down"},
        {KX::RawKey_CursorUp, "Cursor Up"},
        {KX::RawKey_RightAlt, "Right Alt"},
    };
    mapping.Clear();
    // Game pads 1 to 4: the d-pad steers, the first button fires.
    if (id >= kTriggerPadBase && id < kTriggerCount) {
        static const KX::u32 kPadControls[5] = {3, 4, 1, 2, 5};
        static const char* const kPadTexts[5] = {"Left", "Right", "Up", "Down", "Btn. 1"};
        const unsigned pad = (id - kTriggerPadBase) / 5, k = (id - kTriggerPadBase) % 5;
        mapping.SetJoystick(kPadControls[k], pad);
        char text[32];
        std::snprintf(text, sizeof(text), "Joy %u %s", pad + 1, kPadTexts[k]);
        mapping.SetText(text);
        return;
    }
    if (id >= sizeof(kDefaults) / sizeof(kDefaults[0]))
        return;
    mapping.SetKeyboard(kDefaults[id].key);
    mapping.SetText(kDefaults[id].text);
}

// The game draws in step with the display.
void SetupInitialRendererStates() { KX::RAL::VSync(true); }

}  // namespace

KX::GameHooks MakeGameHooks() {
    KX::GameHooks hooks;
    hooks.default_settings = &RegisterGameSettings;
    hooks.default_input_mapping = &SetupDefaultInputTriggerMappings;
    hooks.initial_renderer_states = &SetupInitialRendererStates;
    return hooks;
}

}  // namespace Zubrik
