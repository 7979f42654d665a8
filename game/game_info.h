// The game's identity: its name (window title, folder names) and version.
#pragma once

namespace Zubrik {

// "Zubrik"; lives for the whole program.
const char* ApplicationName();
// The release version, e.g. "0.1.0"; lives for the whole program.
const char* ApplicationVersion();

}  // namespace Zubrik
