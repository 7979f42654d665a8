// How the application framework makes its screens: the LayoutLoader that the
// program installs in AppServices::layout_loader.
#pragma once

#include "engine/app/app_services.h"
#include "engine/layout/layout.h"

namespace KX {

class StateLayout;

// The services a layout made for the game uses: with `with_managers` the
// sound, music and score services of `app`, always its locale and particle
// services.
LayoutServices LayoutServicesFrom(const AppServices& app, bool with_managers);

// Where the layout `file` is read from: "layouts/<file>" in the resource
// folder when that file exists (the game's screens live there), else
// `file` relative to the resource folder itself.
TString LayoutPath(const char* file);

// Reads `file` (found as LayoutPath says) into a new layout bound to the
// game manager's services, with the animation "main" (else the first)
// selected. Null when the file cannot be read or parsed. The reader's
// messages (errors and warnings) go to standard error. The caller owns the
// result.
StateLayout* LoadStateLayout(const char* file, bool with_managers);

}  // namespace KX
