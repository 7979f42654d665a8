// KX::GameHooks — what the engine asks of the game it runs.
//
// The engine knows nothing of the game above it. The few decisions that are
// the game's (its own settings, its default key bindings, its render state,
// its work on exit) reach the engine through this table, which the program
// entry fills from the game layer and hands to the game manager beside the
// services (GameManager::SetGameHooks). Every member may be null: the engine
// then does what a game without that wish needs (no extra settings, triggers
// without a binding, the render layer's own start state, nothing on exit).
#pragma once

namespace KX {

class GameManager;
class Settings;
struct InputTriggerMappingInfo;

struct GameHooks {
    // Registers the game's settings keys with their defaults. It runs when
    // the settings store is built, before the store registers the engine's
    // keys, so a key the game registers keeps the game's default; the entry
    // therefore hands it to Settings::Access before anything else reaches
    // the settings.
    void (*default_settings)(Settings& settings) = nullptr;
    // Fills `mapping` with the default binding of trigger `id`, or clears it
    // when the game has none. Used by Input::RegisterInputTrigger.
    void (*default_input_mapping)(unsigned id, InputTriggerMappingInfo& mapping) = nullptr;
    // Sets the game's render state; runs at the end of every render-layer
    // set-up (RAL::InitRAL).
    void (*initial_renderer_states)() = nullptr;
    // Runs first in GameManager::Exit.
    void (*on_terminate)(GameManager& game_manager) = nullptr;
};

}  // namespace KX
