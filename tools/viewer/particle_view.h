// "particles NAME": a particle effect running in the middle of the window.
#pragma once

#include <memory>

#include "tools/viewer/viewer_view.h"

namespace Viewer {

std::unique_ptr<ViewerView> CreateParticleView();

}  // namespace Viewer
