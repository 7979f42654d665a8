// The vertex layout of the match's scene: position (3 floats), texture
// coordinate (2 floats) and RGBA colour (4 floats, 0..1) per vertex.
#pragma once

#include "engine/render/vertex_list.h"

namespace Zubrik {

using SceneVertexList = KX::VertexList<float, 3, float, 2, float, 4, float, 0>;

}  // namespace Zubrik
