// The scene that dresses one seat's playfield: Zubrik::Camera (follow-the-ball
// tilt during play, spinning zoom during the win sequence), Zubrik::Background
// (floor, walls and rim of the play box, its red tint under pressure, the sky
// of the win sequence), Zubrik::Shadow (a 78 x 128 shadow map under bricks
// and pieces plus soft ball shadows) and Zubrik::GodLight (the shaft of light
// on the paddle).
//
// None holds game rules: they read the seat's state. Their updates need no
// window; Render and RenderSky need a current OpenGL context.
// Textures ("playfield" for the walls, "sky", "ball_shadow", "godlight") are
// looked up by name when constructed and held by reference; a missing one
// draws untextured. The floor and the shadow map are coloured geometry
// (Zubrik::FloorMesh, Zubrik::ShadowMesh).
//
// The background and the shadow map are built in a space three times the
// world drawing space and drawn under a scale of 1/3.
#pragma once

#include "game/base/game_types.h"

#include "engine/foundation/types.h"
#include "game/scene/floor_mesh.h"
#include "game/scene/scene_vertices.h"

namespace KX {
class VoxelSpace2;
class Texture;
class Resources;
}  // namespace KX

namespace Zubrik {

class Ball;

// A shared texture resource held for the lifetime of its owner.
class TextureRef {
public:
    // Activates `name` in `resources` (may be null); empty when absent.
    TextureRef(KX::Resources* resources, const char* name);
    ~TextureRef();
    TextureRef(const TextureRef&) = delete;
    TextureRef& operator=(const TextureRef&) = delete;
    // Binds it with texturing on, or turns texturing off when empty.
    void Bind() const;
    KX::Texture* texture = nullptr;
};

struct Camera {
    Camera() { Reset(); }
    void Reset();
    // One smoothing step; `s` is a rate already multiplied by dt.
    void Update(float s);
    void MatrixEffect(float angle, float z_target) {
        effect_angle = angle;
        effect_z_target = z_target;
    }
    // Applies the view to the model-view matrix (see the .cpp).
    void Render(u32 seat, bool two_players, bool sky) const;

    float target[3], position[3];
    float intensity_target, intensity, step;
    float effect_angle, effect_z_target, effect_z;
    float offset[3];
};

// How the box's floor, walls and shadows meet the bricks and pieces drawn
// with them.
enum class Layering {
    // Drawn before everything else in the box, with no depth test and no
    // depth writes: what follows covers it. Holds while the camera looks
    // into the box from above it, as during play, where no wall can hide
    // anything in the box. A software renderer spends much of a frame on
    // depth tests, so this is the cheap way.
    Under,
    // Drawn after the bricks, depth-tested against them (the walls write
    // depth too), for cameras that may see the box from anywhere (the win
    // sequence).
    Behind,
};

class Background {
public:
    explicit Background(KX::Resources* resources);
    void Reset();
    // Tint from the duel's pressure 0..1 (0: none).
    void Update(float dt, float pressure);
    // The floor, layered as `layering` says.
    void RenderFloor(Layering layering);
    // The walls, with the rim when `rim` is set, layered as `layering` says.
    void RenderWalls(bool rim, Layering layering);
    // The rim's flat colour as drawn now (tinted like the walls), RGB 0..1.
    // Nothing lies behind the rim but the sky of the win sequence, so while
    // no sky shows a seat may clear its view with this colour and leave the
    // rim undrawn: the picture is the same, and a software renderer fills a
    // quarter of the window once instead of twice.
    void RimColour(float rgb[3]) const;
    // The win sequence's sky.
    void RenderSky(const Camera& camera);

    float pulse_phase = 0.0f;
    float tint = 1.0f;
    float tint_target = 1.0f;
    TextureRef walls_texture;
    TextureRef sky_texture;
    FloorMesh floor;
    SceneVertexList walls;
    SceneVertexList sky;

private:
    void Recolor();
};

enum ShadowType : u32 {
    ShadowType_FaintIfEmpty = 0,
    ShadowType_FaintRemove = 1,
    ShadowType_RubbleSet = 2,
    ShadowType_RubbleRemove = 3,
    ShadowType_BrickRemove = 4,
    ShadowType_BrickSet = 5,
};

// Texel values of the shadow map: the shadow's strength (0 ... 255) in the
// top byte.
constexpr u32 kShadowNone = 0;
constexpr u32 kShadowFaint = 64u << 24;
constexpr u32 kShadowRubble = 241u << 24;
constexpr u32 kShadowBrick = 242u << 24;

class Shadow {
public:
    explicit Shadow(KX::Resources* resources);
    Shadow(const Shadow&) = delete;
    Shadow& operator=(const Shadow&) = delete;

    // Applies rule `type` to texel (x, y); x >= kWidth or y >= kHeight is
    // ignored.
    void Set(u32 x, u32 y, u32 type);
    // Clears the map, then every voxel of the front-facing layer 0 of the
    // brick world casts a brick's shadow.
    void CastFromWorld(const KX::VoxelSpace2& bricks);
    // The texels under the brick of grid cell (column, row) cast a brick's
    // shadow (a brick placed while playing).
    void CastBrick(u32 column, u32 row);
    u32 Get(u32 x, u32 y) const { return pixels[y * kWidth + x]; }
    void Clear();
    void UpdateBallShadows(const Ball* balls, float drop_offset);
    // Rebuilds `field_mesh` from the map when the map changed (see
    // Zubrik::ShadowMesh: the map's soft shadows as coloured geometry,
    // leaving out the floor that bricks hide). Needs no window.
    void Update();
    // Draws the map and the ball shadows on the floor, layered as the floor.
    void Render(Layering layering);

    // Texel x of the map lies under brick voxel column x, texel y under row
    // y; in the background's space texel (x, y) spans x from -51.75 + x *
    // kTexel and y from 130.25 - (kHeight - y) * kTexel, a little down and
    // right of its voxel.
    static constexpr u32 kWidth = 78;
    static constexpr u32 kHeight = 128;
    static constexpr float kTexel = 104.0f / kWidth;
    u32 pixels[kWidth * kHeight];
    bool dirty = true;
    SceneVertexList field_mesh;
    SceneVertexList ball_quads;
    TextureRef ball_texture;
};

class GodLight {
public:
    explicit GodLight(KX::Resources* resources);
    void Reset();
    // Follows the paddle (centre x and width factor); the rays fade in while
    // `shine` holds and fade out otherwise. `dt` in seconds.
    void Update(float dt, float paddle_x, float paddle_scale, bool shine);
    void Render();

    SceneVertexList rays;
    TextureRef texture;
    float x = 0.0f;
    float scale_x = 1.0f;
    float phase = 0.0f;
    float intensity = 0.0f;
};

}  // namespace Zubrik
