// The game's identity: its name (window title, folder names) and version.
#pragma once

#include "engine/foundation/path_builder.h"

namespace Zubrik {

// The name, version, maker folder ("Kxsoft") and home variable
// ("ZUBRIK_HOME") the program entry hands to KX::PathBuilder; the strings live for the whole
// program.
KX::ApplicationIdentity GameIdentity();

// "Zubrik"; lives for the whole program.
const char* ApplicationName();
// The release version, e.g. "0.1.0"; lives for the whole program.
const char* ApplicationVersion();
// The key of the game's scrambled data files ("levels.xml"): RegisterStates
// installs it as KX::TextCrypt::key before any data file is read, and the
// content tools scramble with it. 38 characters, letters and "/"; lives for
// the whole program. Changing it makes every scrambled file unreadable until
// the content is rebuilt.
const char* DataFileKey();

}  // namespace Zubrik
