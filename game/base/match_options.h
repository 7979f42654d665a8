// How the program was asked to start a match from the command line (--play,
// --players, --difficulty, --bot, --record), read by the states. Set once by
// the program entry before the states are registered; the defaults start the
// game normally.
#pragma once

#include <string>

namespace Zubrik {

struct MatchOptions {
    unsigned play_level = 0;   // --play N: a one-player match at level N (0: none)
    unsigned players = 0;      // --players 2: a duel on a random level, or on N with --play
                               // (0: none)
    int difficulty = -1;       // --difficulty 0|1|2 (-1: the setting's)
    bool bot = false;          // --bot: the built-in player steers every seat
    std::string record_file;   // --record FILE
    unsigned max_levels = 0;   // --levels N: end the run after N cleared levels (0: never)

    // A match starts without the menus.
    bool StartsMatch() const { return play_level != 0 || players == 2; }
    // Scores of such a run are not entered into any score table.
    bool KeepsScoresOut() const { return StartsMatch(); }
};

// The options of this run; lives for the whole program.
MatchOptions& CurrentMatchOptions();

}  // namespace Zubrik
