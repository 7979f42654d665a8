// `layout FILE`: a layout file played in the window, with pointer and
// keyboard, reloaded whenever the file changes on disk.
#pragma once

#include <memory>

#include "tools/viewer/viewer_view.h"

namespace Viewer {

std::unique_ptr<ViewerView> CreateLayoutView();

}  // namespace Viewer
