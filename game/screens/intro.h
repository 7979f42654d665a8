// Zubrik::Intro — the screen the program opens with (state 0): the logo and
// the lettering arrive ("layout_enter_intro.xml", "layout_intro.xml") and a
// prompt asks for a key; the shutter ("layout_exit_rollo.xml") closes over
// it on the way to the title.
//
// A pointer press, any key or pad control, or the layout's "exit" variable
// (set by the layout itself, e.g. when its show has played long enough)
// changes to the title. A run asked on the command line to start a match
// (--play, --players 2; see match_options.h) goes straight into it from the
// first frame instead, once per run.
#pragma once

#include "engine/app/game_state.h"

namespace Zubrik {

class Intro : public KX::GameState {
public:
    Intro();
    // Hides the pointer, loads the layouts.
    bool Enter() override;
    // Base update, then the way on (see above). Input of the first frame
    // after Enter is ignored: it belongs to whatever led here.
    void Update(float dt) override;
    void Render() override;

private:
    bool fresh = false;
    bool command_line_done = false;
};

}  // namespace Zubrik
