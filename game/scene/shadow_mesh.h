// Zubrik::ShadowMesh — the shadow map under bricks and pieces as coloured
// geometry.
//
// The map is a grid of texels, each a shadow's strength (0 none ... 255
// black). Seen through bilinear filtering its shadows have soft edges one
// texel wide. A software renderer blends untextured, smoothly coloured
// triangles about twice as fast as filtered texels, so the filtered picture
// is built from vertex colours instead:
// - vertices sit on the texel centres (and on the map's borders), each with
//   the filtered strength there as its alpha, colour black;
// - a patch between four such vertices of one strength is solid; solid
//   patches of one strength merge into rectangles, row runs first, then
//   equal runs of following rows;
// - a patch whose corners differ is two triangles, split along the diagonal
//   whose ends differ least, which keeps a lone corner's fade round.
// Patches with no shadow are left out, and so are patches whose four corner
// texels lie under bricks: the bricks hide that floor. Every point of the
// map is covered once at most.
//
// Coordinates: texel (x, y) spans [x, x + 1) x [y, y + 1) in texel units;
// `Build` places texel unit (s, t) at (origin_x + s * texel, origin_y +
// t * texel, z). The filtering is OpenGL's linear filter on a texture of the
// map's size with its edges clamped: past an edge the edge's texels go on.
#pragma once

#include "game/base/game_types.h"
#include "game/scene/scene_vertices.h"

namespace Zubrik {

struct ShadowMeshLayout {
    u32 columns = 0;        // texels in a row, > 0
    u32 rows = 0;           // rows of the map, > 0
    float origin_x = 0.0f;  // where texel unit (0, 0) lies
    float origin_y = 0.0f;
    float texel = 1.0f;     // side of a texel
    float z = 0.0f;         // height of the whole mesh
};

namespace ShadowMesh {

// Strength (0 ... 255) of texel value `value`: its top byte.
inline u32 Strength(u32 value) { return value >> 24; }

// Replaces the contents of `out` with the mesh of `texels`
// (`layout.columns` values a row, `layout.rows` rows, row after row).
// Texels whose value is `hidden_value` lie under a brick.
// Texture coordinates are 0; draw with texturing off, blended with (source
// alpha, one minus source alpha). `out` grows as needed and keeps its
// memory.
void Build(const u32* texels, const ShadowMeshLayout& layout, u32 hidden_value,
           SceneVertexList& out);

}  // namespace ShadowMesh

}  // namespace Zubrik
