// `font NAME TEXT`: a text in a font resource at several scales, wrapped.
#pragma once

#include <memory>

#include "tools/viewer/viewer_view.h"

namespace Viewer {

std::unique_ptr<ViewerView> CreateFontView();

}  // namespace Viewer
