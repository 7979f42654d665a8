// The game's identity: its name (window title, folder names) and version.
#pragma once

#include "engine/foundation/path_builder.h"

namespace Zubrik {

// The name, maker folder ("Kxsoft") and home variable ("ZUBRIK_HOME") the
// program entry hands to KX::PathBuilder; the strings live for the whole
// program.
KX::ApplicationIdentity GameIdentity();

// "Zubrik"; lives for the whole program.
const char* ApplicationName();
// The release version, e.g. "0.1.0"; lives for the whole program.
const char* ApplicationVersion();

}  // namespace Zubrik
