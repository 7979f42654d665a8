// Zubrik::PlaceholderState — a plain screen that clears the window to one
// colour.
//
// It stands in for the game's screens until they exist, so the program opens
// a window that behaves: "Esc" (the cancel command) on a top-level screen ends
// the program as closing the window does. The same class builds the small
// state tree of the test registry (--test-states): the okay command changes
// to another top-level state, the up command opens a sub-state, and cancel in
// a sub-state closes it. Commands are read from the input, which reports a
// held key or pad button once.
#pragma once

#include "engine/app/game_state.h"

namespace Zubrik {

class PlaceholderState : public KX::GameState {
public:
    // A screen of state `id` cleared to the colour (r, g, b), components 0..1.
    PlaceholderState(int id, float r, float g, float b);

    // Okay changes the top-level state to `id` (-1: okay does nothing).
    void SetOkayTarget(int id) { okay_target = id; }
    // Up opens sub-state `id` of this state (-1: up does nothing).
    void SetUpSubState(int id) { up_substate = id; }

    // Reacts to the frame's navigation command (once per press) when this
    // is the deepest active state: cancel ends the program (top level) or
    // closes this sub-state; okay and up as configured above.
    void Update(float dt) override;
    // Remembers that the next update is the first one.
    bool Enter() override;
    // Clears the window to the state's colour, then draws what the base draws
    // (sub-states, entry and exit animations).
    void Render() override;

    float red, green, blue;

private:
    int okay_target = -1;
    int up_substate = -1;
    bool just_entered = false;
};

}  // namespace Zubrik
