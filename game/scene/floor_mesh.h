// Zubrik::FloorMesh — the floor of the play box as coloured geometry.
//
// The floor covers much of the window, and a software renderer fills
// untextured, smoothly coloured triangles several times faster than
// textured ones. So the floor's picture is built from vertex colours:
// - `base`: three opaque quads across the floor: the blue gradient from the
//   far edge to the near one, lighter on the panel behind the bricks;
// - `overlay`: pieces mixed over the base with (source alpha, one minus
//   source alpha), in this order: the grid (one thin band per line between
//   rows and columns), the cyan glow of the paddle's rail, the red striped
//   pit under the paddle.
//
// Such a renderer shades whole 4 x 4 pixel blocks, so a thin strip costs
// several times its area: the grid's lines are single bands, and the base
// has no strips at all.
//
// Both lists lie in the background's space (three times the world drawing
// space): x and y in [-kHalf, kHalf], z = kZ. Texture coordinates are 0;
// draw with texturing off.
#pragma once

#include <vector>

#include "game/base/game_types.h"
#include "game/scene/scene_vertices.h"

namespace Zubrik {

class FloorMesh {
public:
    // Half the floor's side and its height, in the background's space.
    static constexpr float kHalf = 51.95f;
    static constexpr float kZ = -0.5f;

    // Builds both lists untinted.
    FloorMesh();
    // Rewrites the green and blue of every vertex as its untinted value
    // times `tint` (the duel's pressure reddens the box); red is kept.
    void Tint(float tint);

    SceneVertexList base;
    SceneVertexList overlay;

private:
    // Untinted RGBA of every vertex, base first, then overlay.
    std::vector<float> colours_;
};

}  // namespace Zubrik
