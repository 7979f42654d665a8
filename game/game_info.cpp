/*
 * Returns fixed literals for the name, version macro and data-file key, each living for the whole
 * program.
 */
#include "game/game_info.h"

namespace Zubrik {

const char* ApplicationName() {
    return "Zubrik";
}

const char* ApplicationVersion() {
    return ZUBRIK_VERSION;
}

const char* DataFileKey() {
    return "Kxsoft/Zubrik/VoxelBrickBreaker/Levels";
}

}  // namespace Zubrik
