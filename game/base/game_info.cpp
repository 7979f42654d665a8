/*
 * Fills the application identity from fixed strings and the build's version macro; each accessor
 * returns a literal that lasts the whole program.
 */
#include "game/base/game_info.h"

namespace Zubrik {

KX::ApplicationIdentity GameIdentity() {
    KX::ApplicationIdentity identity;
    identity.company_name = "Kxsoft";
    identity.application_name = ApplicationName();
    identity.version = ApplicationVersion();
    identity.home_variable = "ZUBRIK_HOME";
    return identity;
}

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
