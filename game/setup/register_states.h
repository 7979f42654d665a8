// The game layer's registration of its top-level states.
#pragma once

namespace KX {
class GameManager;
}

namespace Zubrik {

// Registers the game's top-level states with `game_manager`; the first one
// registered is entered first.
void RegisterStates(KX::GameManager& game_manager);

// Registers the test registry instead (command-line option --test-states):
// TestRed (cleared red, entered first) and TestGreen (green) at the top
// level, TestBlue (blue) as a sub-state of TestRed. Scripted end-to-end runs
// use it to drive state changes whose screens are known by their colour.
void RegisterTestStates(KX::GameManager& game_manager);

}  // namespace Zubrik
