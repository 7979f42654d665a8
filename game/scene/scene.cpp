/*
 * Builds and draws one seat's play-box dressing: the camera's view transform, the tinted floor,
 * walls, rim and win-sequence sky, the brick shadow map with ball shadows, and the light shaft
 * over the paddle. Each class fills SceneVertexList buffers once in its constructor, or when state
 * changes, and draws them later through RAL, so per-frame work is mostly rewriting vertex colours
 * or texture coordinates in place. Every render method sets the depth, blend, cull and texture
 * flags it needs, and on return leaves depth testing and texturing on, blending off (culling too,
 * where it was turned on). Background::Reset and Update keep the wall and floor colours in step
 * with `tint`; Shadow::Render rebuilds its mesh only after Set or Clear marks the map dirty.
 */
#include "game/scene/scene.h"

#include <cmath>
#include <cstring>

#include "engine/foundation/hash.h"
#include "engine/render/ral.h"
#include "engine/render/texture.h"
#include "engine/resources/resources.h"
#include "engine/voxel/voxel_space.h"
#include "game/rules/ball.h"
#include "game/rules/field_geometry.h"
#include "game/scene/shadow_mesh.h"

namespace Zubrik {

using KX::RAL;

namespace {

// Difference of `v` from the nearest integer.
float Fraction(float v) { return v - std::round(v); }

// Writes one vertex with an opaque grey colour; the walls keep this grey in red so Recolor can
// derive green and blue from it.
void Put(SceneVertexList& list, float x, float y, float z, float u, float v, float grey) {
    const float p[3] = {x, y, z}, uv[2] = {u, v}, c[4] = {grey, grey, grey, 1.0f};
    list.Vertex_3vp2vt4vc(p, uv, c);
}

// An empty range is skipped before binding, so nothing is drawn.
void DrawList(SceneVertexList& list, u32 first, u32 count) {
    if (!count)
        return;
    list.Bind();
    RAL::DrawArrays(RAL::Mode_Triangles, static_cast<int>(first), static_cast<int>(count));
}

// Colour of vertex `i` of a scene list: 4 floats after position and uv.
float* ColorOf(SceneVertexList& list, u32 i) {
    // 20 is the byte size of three position floats and two uv floats, the same layout
    // GodLight::Update indexes by floats.
    return reinterpret_cast<float*>(list.items + i * SceneVertexList::kStride + 20);
}

// The walls list holds the three textured walls first, then the rim: the
// flat top round the field, drawn without texture in the walls' darkest steel
// (the playfield texture's top-left texel), which saves the texture lookups
// over a large part of the window.
constexpr u32 kWallVertices = 3 * 6;
// Six triangles at z = 8 around the field's top edge, counted by the static_assert in the
// constructor.
constexpr u32 kRimVertices = 18;
constexpr float kRimColour[3] = {50 / 255.0f, 60 / 255.0f, 102 / 255.0f};

}  // namespace

// --- TextureRef -------------------------------------------------------------------

TextureRef::TextureRef(KX::Resources* resources, const char* name) {
    if (!resources)
        return;
    // Holds one reference per activation; the destructor releases it, and copying is deleted so it
    // cannot be released twice.
    texture = resources->ActivateAs<KX::Texture>(KX::GenerateHashFromString(name));
    if (texture)
        texture->AddRef();
}

TextureRef::~TextureRef() {
    if (texture)
        texture->Release();
}

void TextureRef::Bind() const {
    if (texture) {
        RAL::EnableRenderFlag(RAL::RenderFlag_Texture2D);
        texture->Bind();
    } else {
        RAL::DisableRenderFlag(RAL::RenderFlag_Texture2D);
    }
}

// --- Camera ------------------------------------------------------------------------

void Camera::Reset() { std::memset(this, 0, sizeof(*this)); }

void Camera::Update(float s) {
    // `step` itself eases toward `s` at rate `s`, so motion starts gently: with s = 0.1 and step
    // 0, step becomes 0.01, then 0.019.
    step += (s - step) * s;
    const float f = 2.0f * step;
    for (int i = 0; i < 3; ++i)
        position[i] += (target[i] - position[i]) * f;
    intensity += 3.0f * step * (intensity_target - intensity);
    // During the win sequence the offset chases the target; otherwise it follows the position
    // scaled by intensity, which gives the play tilt.
    if (effect_angle > 0.0f) {
        effect_z += (effect_z_target - effect_z) * step;
        for (int i = 0; i < 3; ++i)
            offset[i] += (target[i] - offset[i]) * step;
    } else {
        // With intensity 0 the offset is zero whatever the position.
        offset[0] = position[0] * 0.0245f * intensity;
        offset[1] = position[1] * 0.0168f * intensity;
        offset[2] = -position[1] * 0.0112f * intensity;
    }
}

void Camera::Render(u32 seat, bool two_players, bool sky) const {
    if (effect_angle > 0.001f) {
        // One player: the sky is drawn with no effect transform; two players: each seat spins 90
        // degrees in opposite directions as effect_z nears its target, and the sky takes only that
        // spin.
        if (!two_players) {
            if (sky)
                return;
        } else {
            // p is the zoom's progress from 0 to 1; a zero target gives 0 rather than a division
            // by zero.
            const float p = effect_z_target != 0.0f ? effect_z / effect_z_target : 0.0f;
            RAL::Rotatef(seat == 0 ? p * 90.0f : -p * 90.0f, 0, 0, 1, false);
            if (sky)
                return;
            RAL::TranslateYf(-2.0f * p);
        }
        RAL::TranslateZf(effect_z);
    }
    RAL::Rotatef(-0.7f * intensity, 1, 0, 0, false);
    RAL::Rotatef(effect_angle, 0, 0, 1, false);
    RAL::Translate3f(-offset[0], -offset[1], -offset[2]);
}

// --- Background ----------------------------------------------------------------------

Background::Background(KX::Resources* resources)
    : walls_texture(resources, "playfield"), sky_texture(resources, "sky") {
    // lo and hi are the u limits of the walls' floor edge; the top edge spans the whole texture
    // width, 0 to 1.
    const float e = FloorMesh::kHalf, lo = 0.09289063f, hi = 0.90710938f;
    walls.Allocate(kWallVertices + kRimVertices);
    // v runs 0.005 at the far edge to 0.995 at the near edge.
    auto wv = [](float y) { return y > 0 ? 0.005f : 0.995f; };
    const float left[6][3] = {{-e, e, 8}, {-e, -e, -0.5f}, {-e, e, -0.5f},
                              {-e, e, 8}, {-e, -e, 8},     {-e, -e, -0.5f}};
    for (const auto& p : left)
        Put(walls, p[0], p[1], p[2], p[2] > 0 ? 0.0f : lo, wv(p[1]), 0.8f);
    const float right[6][3] = {{e, e, 8}, {e, e, -0.5f}, {e, -e, -0.5f},
                               {e, e, 8}, {e, -e, -0.5f}, {e, -e, 8}};
    for (const auto& p : right)
        Put(walls, p[0], p[1], p[2], p[2] > 0 ? 1.0f : hi, wv(p[1]), 0.8f);
    const float far_wall[6][3] = {{-e, e, 8}, {-e, e, -0.5f}, {e, e, 8},
                                  {e, e, 8},  {-e, e, -0.5f}, {e, e, -0.5f}};
    for (const auto& p : far_wall)
        Put(walls, p[0], p[1], p[2], p[0] < 0 ? lo : hi, p[2] > 0 ? 0.0f : 0.005f, 0.6f);
    const float rim[18][2] = {{-86.95f, 86.95f}, {-e, e},           {86.95f, 86.95f},
                              {86.95f, 86.95f},  {-e, e},           {e, e},
                              {-86.95f, 86.95f}, {-62.45f, -e},     {-e, e},
                              {-e, e},           {-62.45f, -e},     {-e, -e},
                              {86.95f, 86.95f},  {e, e},            {62.45f, -e},
                              {e, e},            {e, -e},           {62.45f, -e}};
    // Rim vertices take grey 1 here; Reset's Recolor overwrites them with RimColour.
    for (const auto& p : rim)
        Put(walls, p[0], p[1], 8.0f, 0, 0, 1.0f);
    static_assert(sizeof(rim) / sizeof(rim[0]) == kRimVertices, "the rim follows the walls");
    sky.Allocate(12);
    // Reset runs Recolor, so the walls and rim leave the constructor untinted rather than with raw
    // grey.
    Reset();
}

void Background::Recolor() {
    floor.Tint(tint);
    // Wall vertices keep red and set green and blue from it, so red is the untinted source and
    // repeated recolouring never compounds.
    for (u32 i = 0; i < walls.vertex_count; ++i) {
        float* c = ColorOf(walls, i);
        if (i >= kWallVertices)
            RimColour(c);
        else
            c[1] = c[2] = c[0] * tint;
    }
}

void Background::Reset() {
    pulse_phase = 0.0f;
    tint = tint_target = 1.0f;
    Recolor();
}

void Background::Update(float dt, float pressure) {
    float rate = dt;
    if (pressure == 0.0f) {
        pulse_phase = 0.0f;
        tint_target = 1.0f;
        // Nothing changes once the tint already sits exactly at 1.
        if (tint == 1.0f)
            return;
    } else if (pressure > 0.8f) {
        // Above 0.8 pressure the target pulses between 0.5 and 1.0 at 6 radians per second, and
        // the tint follows six times faster.
        tint_target = 0.25f * std::cos(pulse_phase) + 0.75f;
        pulse_phase += 6.0f * dt;
        rate = 6.0f * dt;
    } else {
        // Pressure 0.4 gives a target of 0.8.
        tint_target = 1.0f - 0.5f * pressure;
        pulse_phase = 0.0f;
    }
    // Gaps of 0.005 or less are left, so a settled tint does not rewrite every vertex colour each
    // frame.
    if (std::fabs(tint - tint_target) > 0.005f) {
        tint += (tint_target - tint) * rate;
        Recolor();
    }
}

void Background::RimColour(float rgb[3]) const {
    rgb[0] = kRimColour[0];
    rgb[1] = kRimColour[1] * tint;
    rgb[2] = kRimColour[2] * tint;
}

void Background::RenderFloor(Layering layering) {
    RAL::ShadeModel(RAL::Shade_Smooth);
    // Depth is tested only for Behind, and never written, so the floor cannot hide what is drawn
    // after it.
    RAL::SetRenderFlag(RAL::RenderFlag_DepthTest, layering == Layering::Behind);
    RAL::DepthMask(false);
    RAL::DisableRenderFlag(RAL::RenderFlag_Texture2D);
    // The base quads are opaque; the overlay is then alpha-blended over them in the order
    // FloorMesh built it.
    RAL::DisableRenderFlag(RAL::RenderFlag_Blend);
    DrawList(floor.base, 0, floor.base.vertex_count);
    RAL::EnableRenderFlag(RAL::RenderFlag_Blend);
    RAL::BlendFunc(RAL::Blend_SrcAlpha, RAL::Blend_OneMinusSrcAlpha);
    DrawList(floor.overlay, 0, floor.overlay.vertex_count);
    RAL::DisableRenderFlag(RAL::RenderFlag_Blend);
    RAL::EnableRenderFlag(RAL::RenderFlag_DepthTest);
    RAL::EnableRenderFlag(RAL::RenderFlag_Texture2D);
}

void Background::RenderWalls(bool rim, Layering layering) {
    const bool behind = layering == Layering::Behind;
    RAL::ShadeModel(RAL::Shade_Smooth);
    RAL::DisableRenderFlag(RAL::RenderFlag_Blend);
    RAL::SetRenderFlag(RAL::RenderFlag_DepthTest, behind);
    // The walls write depth only when Behind, so the bricks drawn with them can be hidden by them.
    RAL::DepthMask(behind);
    walls_texture.Bind();
    DrawList(walls, 0, kWallVertices);
    if (rim) {
        RAL::DisableRenderFlag(RAL::RenderFlag_Texture2D);
        // The rim follows the textured walls in the same list and is drawn untextured in its
        // vertex colour.
        DrawList(walls, kWallVertices, walls.vertex_count - kWallVertices);
    }
    RAL::EnableRenderFlag(RAL::RenderFlag_DepthTest);
    RAL::EnableRenderFlag(RAL::RenderFlag_Texture2D);
}

void Background::RenderSky(const Camera& camera) {
    // Scroll offsets are wrapped to the nearest integer, which keeps uv small: an angle of 100
    // gives 0.8, stored as -0.2.
    const float a = Fraction(0.008f * camera.effect_angle);
    const float b = Fraction(0.0085f * camera.intensity);
    // The sky is rebuilt on every call into the 12 vertices allocated in the constructor.
    sky.vertex_count = 0;
    sky.write_offset = 0;
    const float q1[6][4] = {{-70, -70, a, b},     {70, 70, a + 1, b + 1}, {-70, 70, a, b + 1},
                            {-70, -70, a, b},     {70, -70, a + 1, b},    {70, 70, a + 1, b + 1}};
    const float q2[6][4] = {{-70, -70, a, b - 2}, {70, 70, a + 2, b},     {-70, 70, a, b},
                            {-70, -70, a, b - 2}, {70, -70, a + 2, b - 2}, {70, 70, a + 2, b}};
    for (const auto& v : q1)
        Put(sky, v[0], v[1], -60.0f, v[2], v[3], 1.0f);
    for (const auto& v : q2)
        Put(sky, v[0], v[1], -60.0f, v[2], v[3], 1.0f);
    RAL::ShadeModel(RAL::Shade_Smooth);
    RAL::EnableRenderFlag(RAL::RenderFlag_CullFace);
    RAL::DisableRenderFlag(RAL::RenderFlag_Blend);
    RAL::DisableRenderFlag(RAL::RenderFlag_DepthTest);
    RAL::DepthMask(false);
    sky_texture.Bind();
    DrawList(sky, 0, 6);
    // The second quad repeats the texture twice, shifted, and is added onto the first.
    RAL::BlendFunc(RAL::Blend_One, RAL::Blend_One);
    RAL::EnableRenderFlag(RAL::RenderFlag_Blend);
    DrawList(sky, 6, 6);
    RAL::DisableRenderFlag(RAL::RenderFlag_CullFace);
    RAL::DisableRenderFlag(RAL::RenderFlag_Blend);
    RAL::EnableRenderFlag(RAL::RenderFlag_Texture2D);
}

// --- Shadow ----------------------------------------------------------------------------

Shadow::Shadow(KX::Resources* resources) : ball_texture(resources, "ball_shadow") {
    std::memset(pixels, 0, sizeof(pixels));
    // Six vertices for each of the three balls read by UpdateBallShadows.
    ball_quads.Allocate(18);
}

void Shadow::Set(u32 x, u32 y, u32 type) {
    if (x >= kWidth || y >= kHeight)
        return;
    u32& t = pixels[y * kWidth + x];
    const u32 old = t;
    switch (type) {
    case ShadowType_FaintIfEmpty:
        // Faint shadow is set only on an empty texel and removed only when still faint;
        // RubbleRemove clears any value, a brick's included.
        if (t == kShadowNone)
            t = kShadowFaint;
        break;
    case ShadowType_FaintRemove:
        if (t == kShadowFaint)
            t = kShadowNone;
        break;
    case ShadowType_RubbleSet:
        t = kShadowRubble;
        break;
    case ShadowType_RubbleRemove:
        t = kShadowNone;
        break;
    case ShadowType_BrickRemove:
        if (t == kShadowBrick)
            t = kShadowNone;
        break;
    case ShadowType_BrickSet:
        t = kShadowBrick;
        break;
    default:
        break;
    }
    // Changes between two shadow values wait for the next upload.
    if (t != old && !dirty && (t == kShadowNone || old == kShadowNone))
        dirty = true;
}

void Shadow::CastFromWorld(const KX::VoxelSpace2& bricks) {
    // Clear marks the map dirty, so the mesh is rebuilt even if no voxel is set.
    Clear();
    for (u32 y = 0; y < bricks.size.y; ++y)
        for (u32 x = 0; x < bricks.size.x; ++x)
            if (bricks.Get({x, y, 0}))
                Set(x, y, ShadowType_BrickSet);
}

void Shadow::CastBrick(u32 column, u32 row) {
    for (u32 k = 0; k < Field::kBrickVoxelsY; ++k)
        for (u32 j = 0; j < Field::kBrickVoxelsX; ++j)
            Set(Field::BrickVoxelX(column) + j, Field::BrickVoxelY(row) + k, ShadowType_BrickSet);
}

void Shadow::Clear() {
    std::memset(pixels, 0, sizeof(pixels));
    dirty = true;
}

void Shadow::UpdateBallShadows(const Ball* balls, float drop_offset) {
    // The ball list is refilled from empty each call; inactive balls add no vertices.
    ball_quads.vertex_count = 0;
    ball_quads.write_offset = 0;
    const float q[6][4] = {{-0.6f, -0.6f, 0, 0}, {0.6f, -0.6f, 1, 0}, {-0.6f, 0.6f, 0, 1},
                           {0.6f, -0.6f, 1, 0},  {0.6f, 0.6f, 1, 1},  {-0.6f, 0.6f, 0, 1}};
    const float c[4] = {0.4f, 0.4f, 0.4f, 0.4f};
    for (int i = 0; i < 3; ++i) {
        if (!balls[i].active)
            continue;
        for (const auto& v : q) {
            // A 1.2-unit quad centred on the ball in world units, moved by drop_offset in y;
            // Render scales it by 3 into the background's space.
            const float p[3] = {balls[i].world_pos[0] + v[0],
                                balls[i].world_pos[1] + v[1] + drop_offset, -0.5f};
            ball_quads.Vertex_3vp2vt4vc(p, v + 2, c);
        }
    }
}

void Shadow::Update() {
    if (!dirty)
        return;
    dirty = false;
    ShadowMeshLayout layout;
    layout.columns = kWidth;
    layout.rows = kHeight;
    layout.origin_x = -51.75f;
    // With kTexel = 104/78, about 1.333, the map's 128 rows reach down about 170.67 from 130.25,
    // to about -40.42.
    layout.origin_y = 130.25f - kTexel * kHeight;
    layout.texel = kTexel;
    layout.z = FloorMesh::kZ;
    ShadowMesh::Build(pixels, layout, kShadowBrick, field_mesh);
}

void Shadow::Render(Layering layering) {
    // Rebuilds the mesh first, so edits made since the last frame are drawn.
    Update();
    RAL::ShadeModel(RAL::Shade_Smooth);
    RAL::SetRenderFlag(RAL::RenderFlag_DepthTest, layering == Layering::Behind);
    RAL::DepthMask(false);
    RAL::EnableRenderFlag(RAL::RenderFlag_Blend);
    RAL::BlendFunc(RAL::Blend_SrcAlpha, RAL::Blend_OneMinusSrcAlpha);
    RAL::DisableRenderFlag(RAL::RenderFlag_Texture2D);
    DrawList(field_mesh, 0, field_mesh.vertex_count);
    RAL::EnableRenderFlag(RAL::RenderFlag_Texture2D);
    // Ball shadows need their texture; without it they are skipped, not drawn plain.
    if (ball_quads.vertex_count && ball_texture.texture) {
        RAL::PushMatrix();
        RAL::ScaleXYf(3.0f, 3.0f);
        ball_texture.Bind();
        DrawList(ball_quads, 0, ball_quads.vertex_count);
        RAL::PopMatrix();
    }
    RAL::EnableRenderFlag(RAL::RenderFlag_DepthTest);
    RAL::DisableRenderFlag(RAL::RenderFlag_Blend);
}

// --- GodLight --------------------------------------------------------------------------

namespace {

// The shaft rises from kRaysBottom to the far wall (world units): its light
// would end at y = 18, fading in from 0 to 0.35 alpha over one texture
// repeat, but the part behind the far wall is never seen, and the box is
// drawn without depth during play. So it stops at the wall with the texture
// coordinate and alpha it has there.
constexpr float kRaysBottom = -11.0f;
// The far wall's y in world units, about 17.32.
constexpr float kRaysTop = FloorMesh::kHalf / 3.0f;
// About 28.32 / 29, or 0.976: the share of one texture repeat between kRaysBottom and the wall.
constexpr float kTopV = (kRaysTop - kRaysBottom) / (18.0f - kRaysBottom);
// About 0.342, the alpha the fade reaches at the wall.
constexpr float kTopAlpha = 0.35f * kTopV;

}  // namespace

GodLight::GodLight(KX::Resources* resources) : texture(resources, "godlight") {
    const float top = kRaysTop, bottom = kRaysBottom;
    const float p[8][3] = {{-2.5f, top, -1}, {2.5f, top, -1}, {2.5f, bottom, -1}, {-2.5f, bottom, -1},
                           {-2.5f, top, 1},  {2.5f, top, 1},  {2.5f, bottom, 1},  {-2.5f, bottom, 1}};
    const float t[8][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.1f, 0}, {0.9f, 0}, {0.9f, 1}, {0.1f, 1}};
    // Six triangles over three faces of the box: the face at z = 1 and the two sides at x = ±2.5.
    const int order[18] = {5, 4, 6, 6, 4, 7, 4, 0, 7, 7, 0, 3, 5, 6, 1, 1, 6, 2};
    rays.Allocate(18);
    for (int i : order) {
        // Alpha is kTopAlpha at the top corners and 0 at the bottom, so the shaft fades in as it
        // rises.
        const float a = p[i][1] > 0 ? kTopAlpha : 0.0f;
        const float c[4] = {1.0f, 1.0f, 0.5f, a};
        rays.Vertex_3vp2vt4vc(p[i], t[i], c);
    }
    Reset();
}

void GodLight::Reset() {
    x = 0.0f;
    scale_x = 1.0f;
    phase = 0.0f;
    intensity = 0.0f;
}

void GodLight::Update(float dt, float paddle_x, float paddle_scale, bool shine) {
    phase += dt;
    // Keeps phase in [0, 1), so the scrolled v stays small.
    if (phase >= 1.0f)
        phase -= 1.0f;
    x = paddle_x;
    scale_x = paddle_scale;
    if (!shine)
        intensity -= 5.0f * dt * intensity;
    else
        intensity += 5.0f * dt * (1.0f - intensity);
    for (u32 i = 0; i < rays.vertex_count; ++i) {
        float* v = reinterpret_cast<float*>(rays.items + i * SceneVertexList::kStride);
        if (v[1] <= 0.0f) {
            // Float 4 is v and float 8 is alpha; the whole shaft scrolls by phase, keeping its
            // span of kTopV, and only the top alpha follows intensity.
            v[4] = phase;
        } else {
            v[4] = phase + kTopV;
            v[8] = kTopAlpha * intensity;
        }
    }
}

void GodLight::Render() {
    // Below 0.05 the light is faint enough to skip drawing entirely.
    if (intensity <= 0.05f)
        return;
    RAL::ShadeModel(RAL::Shade_Smooth);
    RAL::EnableRenderFlag(RAL::RenderFlag_DepthTest);
    RAL::EnableRenderFlag(RAL::RenderFlag_CullFace);
    RAL::DepthMask(false);
    RAL::EnableRenderFlag(RAL::RenderFlag_Blend);
    // Additive blending weighted by alpha brightens what lies under the shaft.
    RAL::BlendFunc(RAL::Blend_SrcAlpha, RAL::Blend_One);
    RAL::PushMatrix();
    RAL::TranslateXf(x);
    // The shaft moves with the paddle and widens with it; the matrix is restored after drawing.
    RAL::ScaleXf(scale_x);
    texture.Bind();
    DrawList(rays, 0, rays.vertex_count);
    RAL::PopMatrix();
    RAL::DisableRenderFlag(RAL::RenderFlag_CullFace);
    RAL::DisableRenderFlag(RAL::RenderFlag_Blend);
    RAL::EnableRenderFlag(RAL::RenderFlag_Texture2D);
}

}  // namespace Zubrik
