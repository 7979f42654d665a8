// `texture NAME`: a texture resource at its size on a checkerboard.
#pragma once

#include <memory>

#include "tools/viewer/viewer_view.h"

namespace Viewer {

std::unique_ptr<ViewerView> CreateTextureView();

}  // namespace Viewer
