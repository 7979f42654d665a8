// The game's answers to what the engine asks of it (the table KX::GameHooks
// of engine/app/game_hooks.h): its settings keys, its default key bindings
// and its render state. The program entry hands the table to the settings
// store and the game manager.
#pragma once

#include "engine/app/game_hooks.h"

namespace Zubrik {

// The table of the game's hooks; members the game does not need are null.
KX::GameHooks MakeGameHooks();

}  // namespace Zubrik
