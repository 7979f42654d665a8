/*
 * Maps each InGameSound id, by array index, to its sound resource name.
 */
#include "game/rules/match_sounds.h"

namespace Zubrik {

const char* const kInGameSoundNames[InGameSound_Count] = {
    "die",      "ballbrick", "ballbrickextra", "ballenemy", "ballplayer",  "ballplayerglue",
    "levelexit", "laseron",  "lasersolid",     "explode",   "appear",      "playergrow",
    "evillaugh", "ballsolid"};

}  // namespace Zubrik
