// Zubrik::Finish — the screen after the last level (state 14): the shutter
// opens ("layout_enter_rollo.xml") on the congratulation with the final
// score and the game_complete particles ("layout_game_complete.xml"), and
// closes again ("layout_exit_rollo.xml") on the way to the title.
//
// The okay command goes to the title at once; otherwise, with no change
// pending, a pointer press or the end of the normal layout (its "finished"
// variable) does. The final score is the one player's score of the match
// that just ended (layout variable "score"). After the last level of a
// player's level pack the layout variable "pack" is "1" and the text
// congratulates on the pack rather than on the whole game.
#pragma once

#include "engine/app/game_state.h"

namespace Zubrik {

class Finish : public KX::GameState {
public:
    Finish();
    // Hides the pointer, loads the layouts, writes the final score.
    bool Enter() override;
    // Input of the first frame after Enter is ignored.
    void Update(float dt) override;
    void Render() override;

private:
    bool fresh = false;
};

}  // namespace Zubrik
