/*
 * Instantiates the three vertex layouts that the header declares extern and checks their strides:
 * 8+8+4, 8+8+16 and 12+8+16 bytes.
 */
#include "engine/render/vertex_list.h"

namespace KX {

template class VertexList<float, 2, float, 2, unsigned char, 4, float, 0>;
template class VertexList<float, 2, float, 2, float, 4, float, 0>;
template class VertexList<float, 3, float, 2, float, 4, float, 0>;

static_assert(VertexList_2f2f4ub::kStride == 20, "font vertex layout");
static_assert(VertexList_2f2f4f::kStride == 32, "2D quad vertex layout");
static_assert(VertexList_3f2f4f::kStride == 36, "3D quad vertex layout");

}  // namespace KX
