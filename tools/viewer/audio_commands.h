// The viewer's audio commands: "sound NAME" and "music NAME" play a resource
// without a window. With --wav FILE what OpenAL plays is written to FILE
// through OpenAL Soft's wave-file device instead of the speakers, so sounds
// can be checked without one.
#pragma once

#include <string>
#include <vector>

#include "tools/viewer/viewer_view.h"

namespace Viewer {

// Each returns the viewer's exit status (0, 2 the resource cannot be played,
// 3 no audio device).
int RunSoundCommand(const std::vector<std::string>& args, const ViewerOptions& options);
int RunMusicCommand(const std::vector<std::string>& args, const ViewerOptions& options);

}  // namespace Viewer
