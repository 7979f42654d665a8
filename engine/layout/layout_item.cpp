/*
 * Draws the items of a layout and keeps their assets. Render picks the values and position to use
 * and calls Draw. For a group, Draw recurses into each child, passing down position, scale and
 * alpha. For any other item, Draw sets blending, an optional scissor and an optional window span,
 * then draws a mesh or a picture (a quad or a pie), the text and the particle effect. The texture,
 * font and particle effect are activated by identifier on demand and held until Purge. Every draw
 * refills the one static scratch list, so each fill starts with StartScratch and is drawn before
 * the next fill.
 */
#include "engine/layout/layout_item.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/foundation/hash.h"
#include "engine/layout/layout.h"
#include "engine/render/display_metrics.h"
#include "engine/render/font.h"
#include "engine/render/ral.h"
#include "engine/render/texture.h"
#include "engine/render/vertex_list.h"
#include "engine/resources/resources.h"

namespace KX {

namespace {
// Hashes of the names a layout gives for blend modes and alignments; blend_mode, halign and valign
// hold such hashes and are compared against these.
constexpr u32 kAdditive = HashOf("additive");
constexpr u32 kMultiply = HashOf("multiply");
constexpr u32 kNormal = HashOf("normal");
constexpr u32 kNormalPremultiply = HashOf("normal_premultiply");
constexpr u32 kRight = HashOf("right");
constexpr u32 kCenter = HashOf("center");
constexpr u32 kCenterSize = HashOf("center-size");
constexpr u32 kLeftScroll = HashOf("left-scroll");
constexpr u32 kBottom = HashOf("bottom");
// Turns the degree values of Group_Rotation and the pie angles into the radians that std::sin and
// std::cos take.
constexpr float kDegToRad = 3.1415927f / 180.0f;
// Coordinates beyond this are not drawn as text (the font's pen would only
// walk off to nowhere).
constexpr float kTextLimit = 1.0e6f;

// The scratch vertex list every item is drawn through: pictures, pies and
// meshes are written into it and drawn at once, so no allocation happens
// per frame. Main thread only.
VertexList_2f2f4f& Scratch() {
    // Allocated on first use with room for 2 * kMaxItemVertices vertices, so a full item mesh (at
    // most kMaxItemVertices), a pie (at most 21 vertices) or a quad fits.
    static VertexList_2f2f4f list;
    if (list.capacity == 0)
        list.Allocate(kMaxItemVertices * 2);
    return list;
}

// Rewinds the shared list so the next Put writes from its start; the previous item's vertices are
// overwritten, not freed.
void StartScratch(VertexList_2f2f4f& list) {
    list.vertex_count = 0;
    list.write_offset = 0;
}

void Put(VertexList_2f2f4f& list, float x, float y, float u, float v, const float* rgba) {
    const float p[2] = {x, y};
    const float t[2] = {u, v};
    list.Vertex_3vp2vt4vc(p, t, rgba);
}

// The layout's own resource service when it has one, otherwise the global registry; a null layout
// also gets the global one.
Resources* Registry(Layout* layout) {
    return layout && layout->services.resources ? layout->services.resources : Resources::Access();
}

// False for NaN, infinities and any magnitude of kTextLimit or more; for example 2e6 is rejected
// while -5e5 passes.
bool Finite(float v) { return std::isfinite(v) && std::fabs(v) < kTextLimit; }

// Draws what follows over the whole window with the projection of
// Layout::WindowProjection for the span flags `span`; `stretch` receives how
// much larger a layout unit is drawn along x and y than in the viewport.
void BeginWindowSpan(const Layout& layout, u32 span, float stretch[2]) {
    float p[4];
    layout.WindowProjection(span, p);
    RAL::MatrixMode(RAL::Matrix_Projection);
    // The projection is pushed here so that EndWindowSpan can pop it; each call must be paired
    // with one EndWindowSpan.
    RAL::PushMatrix();
    RAL::LoadIdentity();
    RAL::Ortho(p[0], p[2], p[3], p[1], -256.0f, 256.0f);
    RAL::MatrixMode(RAL::Matrix_ModelView);
    // The viewport becomes the whole window until RestoreViewport in EndWindowSpan.
    RAL::Viewport(0, 0, window_width, window_height);
    // Example: a window 1920 wide over a viewport 1440 wide gives 1920 / 1440 = 1.333; an axis
    // that is not spanned, or a viewport of zero width, gives 1.
    stretch[0] = (span & ItemFlag_SpanWidth) && viewport[2] > 0
                     ? static_cast<float>(window_width) / static_cast<float>(viewport[2])
                     : 1.0f;
    stretch[1] = (span & ItemFlag_SpanHeight) && viewport[3] > 0
                     ? static_cast<float>(window_height) / static_cast<float>(viewport[3])
                     : 1.0f;
}

// The blend function of the item blend mode `mode` (a hash; 0 normal) for a
// picture whose colours are premultiplied or not.
void ApplyBlendMode(u32 mode, bool premultiplied) {
    // Mode 0 and the hash of "normal" share a case, and only there does a premultiplied picture
    // change the first factor; any unknown hash takes the default pair.
    switch (mode) {
    case 0:
    case kNormal:
        RAL::BlendFunc(premultiplied ? 2 : 1, 3);
        break;
    case kAdditive:
        RAL::BlendFunc(1, 2);
        break;
    case kMultiply:
        RAL::BlendFunc(4, 5);
        break;
    case kNormalPremultiply:
        RAL::BlendFunc(2, 3);
        break;
    default:
        RAL::BlendFunc(1, 3);
        break;
    }
}

// Back to the layout's projection and the frame's viewport.
void EndWindowSpan() {
    // Pops the projection pushed by BeginWindowSpan.
    RAL::MatrixMode(RAL::Matrix_Projection);
    RAL::PopMatrix();
    RAL::MatrixMode(RAL::Matrix_ModelView);
    RestoreViewport();
}
}  // namespace

Layout_Item::Layout_Item(Layout* owner, u32 name_hash) : Layout_Object(owner, name_hash) {}

Layout_Item::~Layout_Item() {
    // Purge gives back this item's and every child's texture and font references and deletes their
    // particle effects before the children array is deleted.
    Purge();
    delete children;
    // The mesh buffer is grown with std::realloc in AddVertex, so it is released with std::free.
    std::free(vertices);
}

void Layout_Item::UseTexture(u32 id) {
    // Nothing changes when the same identifier is already held with a texture.
    if (texture && shown_picture == id)
        return;
    if (texture) {
        texture->Release();
        texture = nullptr;
    }
    // The identifier is recorded even when the activation below fails, leaving texture null; Draw
    // checks `wanted && !texture` and calls again on each frame until the texture arrives.
    shown_picture = id;
    // Identifier 0 means no picture: the old texture is released and none is taken.
    if (!id)
        return;
    texture = Registry(layout)->ActivateAs<Texture2D>(id);
    if (texture)
        texture->AddRef();
}

void Layout_Item::ActivateAssets() {
    // Each asset is activated only when it is missing, so a second call takes no second reference.
    // The particle effect is made only when the layout offers a particle service.
    if (picture_id && !texture)
        UseTexture(picture_id);
    if (font_id && !font) {
        font = Registry(layout)->ActivateAs<Font>(font_id);
        if (font)
            font->AddRef();
    }
    if (particles_id && !particles && layout && layout->services.particles)
        particles = layout->services.particles->CreateEffect(particles_id);
    if (children)
        for (u32 i = 0; i < children->count; ++i)
            (*children)[i]->ActivateAssets();
}

// The identifiers stay set, so a later ActivateAssets or draw brings the same assets back.
// Clearing shown_picture makes the next UseTexture activate again rather than take its early
// return.
void Layout_Item::Purge() {
    if (texture) {
        texture->Release();
        texture = nullptr;
    }
    shown_picture = 0;
    if (font) {
        font->Release();
        font = nullptr;
    }
    delete particles;
    particles = nullptr;
    if (children)
        for (u32 i = 0; i < children->count; ++i)
            (*children)[i]->Purge();
}

// Depth first: this item, then each child's subtree in order; the first match is returned, so a
// duplicate name deeper or later is never found.
Layout_Item* Layout_Item::FindByName(u32 name_hash) {
    if (name == name_hash)
        return this;
    if (children)
        for (u32 i = 0; i < children->count; ++i)
            if (Layout_Item* found = (*children)[i]->FindByName(name_hash))
                return found;
    return nullptr;
}

// Capacity grows 16, 32, 64 and so on up to the kMaxItemVertices limit. When realloc fails, the
// old buffer and count stay as they were and false is returned.
bool Layout_Item::AddVertex(const Layout_Vertex& vertex) {
    if (vertex_count >= kMaxItemVertices)
        return false;
    if (vertex_count >= vertex_capacity) {
        const u32 grown = vertex_capacity ? vertex_capacity * 2 : 16;
        void* p = std::realloc(vertices, sizeof(Layout_Vertex) * grown);
        if (!p)
            return false;
        vertices = static_cast<Layout_Vertex*>(p);
        vertex_capacity = grown;
    }
    vertices[vertex_count++] = vertex;
    return true;
}

// Each part is two triangles (six vertices) in white at depth 0, so 8 parts give 48 vertices and 9
// give 54. When the mesh fills up, the method stops silently, possibly in the middle of a part.
void Layout_Item::MakeStretchablePicVertices(const float border[4], float k, bool centre, float fx,
                                             float fy) {
    const float bl = border[0], bt = border[1], br = border[2], bb = border[3];
    const float sx = values.Num(Group_Size, 0);
    const float sy = values.Num(Group_Size, 1);
    const float L = k * bl;
    const float T = k * bt;
    const float W = bl + sx + br;
    const float H = bt + sy + bb;
    float u[4], v[4];
    // Texture u edges: border pixels times the size factor. For example, bl 8 with fx 1/64 puts
    // u[1] at 0.125. A negative factor runs u from 1 down to 0 and mirrors the picture.
    if (fx >= 0.0f) {
        u[0] = 0.0f; u[1] = bl * fx; u[2] = 1.0f - br * fx; u[3] = 1.0f;
    } else {
        u[0] = 1.0f; u[1] = 1.0f + bl * fx; u[2] = -br * fx; u[3] = 0.0f;
    }
    if (fy >= 0.0f) {
        v[0] = 0.0f; v[1] = bt * fy; v[2] = 1.0f - bb * fy; v[3] = 1.0f;
    } else {
        v[0] = 1.0f; v[1] = 1.0f + bt * fy; v[2] = -bb * fy; v[3] = 0.0f;
    }
    const float xs[4] = {0.0f, L, W - 2.0f * L, W - L};
    const float ys[4] = {0.0f, T, H - 2.0f * T, H - T};
    // Parts in the order top left, top, top right, left, right, bottom left,
    // bottom, bottom right, centre: column and row of each.
    static const int kParts[9][2] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1},
                                     {0, 2}, {1, 2}, {2, 2}, {1, 1}};
    // Without the centre, only the last entry of kParts, the middle (1, 1), is left out.
    const int parts = centre ? 9 : 8;
    for (int p = 0; p < parts; ++p) {
        const int c = kParts[p][0];
        const int r = kParts[p][1];
        const float x0 = xs[c], x1 = xs[c + 1], y0 = ys[r], y1 = ys[r + 1];
        const float u0 = u[c], u1 = u[c + 1], v0 = v[r], v1 = v[r + 1];
        // Two triangles that share the diagonal from (x0, y1) to (x1, y0).
        const float corners[6][4] = {{x0, y0, u0, v0}, {x0, y1, u0, v1}, {x1, y0, u1, v0},
                                     {x1, y0, u1, v0}, {x0, y1, u0, v1}, {x1, y1, u1, v1}};
        for (const auto& corner : corners) {
            Layout_Vertex vertex;
            vertex.position[0].value = corner[0];
            vertex.position[1].value = corner[1];
            vertex.position[2].value = 0.0f;
            vertex.uv[0].value = corner[2];
            vertex.uv[1].value = corner[3];
            for (int i = 0; i < 4; ++i)
                vertex.color[i].value = 1.0f;
            if (!AddVertex(vertex))
                return;
        }
    }
}

void Layout_Item::Render(Layout_AnimationItem* animation_item, Layout_Item* parent_group) {
    // The animation item's current values and final position take precedence; without one, the
    // item's own values and final position are used.
    const Layout_Values& vals = animation_item ? animation_item->current_values : values;
    const float* pos = animation_item ? animation_item->final_position : vals.final_position;
    float parent_alpha = 1.0f;
    // A parent group's own values give the alpha. Otherwise the animation item's parent's current
    // values give it. The scale factor always starts at 1.
    if (parent_group)
        parent_alpha = parent_group->values.Num(Group_Alpha);
    else if (animation_item && animation_item->parent)
        parent_alpha = animation_item->parent->current_values.Num(Group_Alpha);
    Draw(vals, pos, 1.0f, parent_alpha, animation_item);
}

void Layout_Item::Draw(const Layout_Values& vals, const float* pos, float scale_factor,
                       float alpha_factor, Layout_AnimationItem* animation_item) {
    // Changing the layout's master rotation is a side effect of drawing any item whose values
    // carry one.
    if (vals.Has(Group_MasterRotation))
        layout->master_rotation = vals.Num(Group_MasterRotation);
    const float alpha = vals.Num(Group_Alpha) * layout->master_alpha * alpha_factor;
    // Written as `!(alpha > 0)` so a NaN alpha also skips the item and, for a group, all of its
    // children.
    if (!(alpha > 0.0f))
        return;
    const float scale = vals.Num(Group_Scale) * scale_factor;

    // A child is drawn at pos + (position + offset) * scale. For example, pos x 100, position 10,
    // offset 5 and scale 2 give x 130. Each child uses its own values, and the accumulated scale
    // and alpha become its factors. A group draws nothing itself.
    if (children) {
        for (u32 i = 0; i < children->count; ++i) {
            Layout_Item* child = (*children)[i];
            const Layout_Values& cv = child->values;
            const float child_pos[3] = {
                pos[0] + (cv.Num(Group_Position, 0) + cv.Num(Group_Offset, 0)) * scale,
                pos[1] + (cv.Num(Group_Position, 1) + cv.Num(Group_Offset, 1)) * scale,
                pos[2] + (cv.Num(Group_Position, 2) + cv.Num(Group_Offset, 2)) * scale};
            child->Draw(cv, child_pos, scale, alpha, animation_item);
        }
        return;
    }

    // Blending is switched off only for an opaque item drawn at full alpha.
    RAL::SetRenderFlag(RAL::RenderFlag_Blend, !((item_flags & ItemFlag_Opaque) && alpha >= 1.0f));

    // Picture: the override (possibly through a variable) or the item's own.
    u32 wanted = picture_id;
    // The override may name a variable. If it resolves to an empty string, the item's own picture
    // is used; otherwise the string's hash is the texture identifier.
    if (!vals.picture.IsEmpty()) {
        const TString& pic = layout->ReturnStringOrVarContent(vals.picture);
        wanted = pic.IsEmpty() ? picture_id : GenerateHashFromString(pic.c_str());
    }
    // Also retries when the earlier activation of the same identifier left no texture.
    if (wanted != shown_picture || (wanted && !texture))
        UseTexture(wanted);
    const bool premultiplied = texture && texture->premultiply;

    ApplyBlendMode(blend_mode, premultiplied);

    // Scissor, in layout units, converted to fractions of the view.
    bool scissor = false;
    const float sw = vals.Num(Group_Scissor, 2);
    const float sh = vals.Num(Group_Scissor, 3);
    // A scissor applies only when its width or height is positive. Anchor mode offsets it by the
    // item position minus the scaled anchor, local mode by the position alone.
    if (sw > 0.0f || sh > 0.0f) {
        float sx = vals.Num(Group_Scissor, 0);
        float sy = vals.Num(Group_Scissor, 1);
        if (item_flags & ItemFlag_AnchorScissor) {
            sx += pos[0] - vals.Num(Group_Anchor, 0) * scale;
            sy += pos[1] - vals.Num(Group_Anchor, 1) * scale;
        } else if (item_flags & ItemFlag_LocalScissor) {
            sx += pos[0];
            sy += pos[1];
        }
        const float vw = layout->view[2] - layout->view[0];
        const float vh = layout->view[3] - layout->view[1];
        // A view with no width or height sets no scissor at all.
        if (vw > 0.0f && vh > 0.0f) {
            // Example: view 0..800, scissor x 200 and width 400 give x0 0.25 and x1 0.75. Results
            // are clamped to 0..1 with x1 at least x0, and a non-finite result becomes an empty
            // rectangle.
            float x0 = (sx - layout->view[0]) / vw, y0 = (sy - layout->view[1]) / vh;
            float x1 = x0 + std::fmax(sw, 0.0f) / vw, y1 = y0 + std::fmax(sh, 0.0f) / vh;
            x0 = std::fmin(std::fmax(x0, 0.0f), 1.0f);
            y0 = std::fmin(std::fmax(y0, 0.0f), 1.0f);
            x1 = std::fmin(std::fmax(x1, x0), 1.0f);
            y1 = std::fmin(std::fmax(y1, y0), 1.0f);
            if (!std::isfinite(x0 + y0 + x1 + y1))
                x0 = y0 = x1 = y1 = 0.0f;
            glsNormalizedScissor(x0, y0, x1 - x0, y1 - y0);
            RAL::EnableRenderFlag(RAL::RenderFlag_ScissorTest);
            scissor = true;
        }
    }

    const u32 span = item_flags & (ItemFlag_SpanWidth | ItemFlag_SpanHeight);
    float uv_stretch[2] = {1.0f, 1.0f};
    // The span covers the mesh, picture and text only; particles are drawn after EndWindowSpan, in
    // the layout's own projection.
    if (span)
        BeginWindowSpan(*layout, span, uv_stretch);
    if (texture || vertex_count > 0) {
        // A mesh takes precedence, so an item with both vertices and a texture draws the mesh
        // textured and never the plain quad.
        if (vertex_count > 0)
            RenderMesh(vals, pos, scale, alpha, premultiplied);
        else
            RenderPicture(vals, pos, scale, alpha, premultiplied, uv_stretch);
    }
    if (font)
        RenderText(animation_item, vals, pos, scale, alpha);
    if (span)
        EndWindowSpan();
    if (particles) {
        // The particle effect takes the item's position and its accumulated alpha.
        particles->SetPosition(pos[0], pos[1], pos[2]);
        particles->SetMasterAlpha(alpha);
        particles->Render();
        // After the effect draws, face culling and depth test are switched off, depth writes are
        // turned off and texturing is turned back on.
        RAL::DisableRenderFlag(RAL::RenderFlag_CullFace);
        RAL::DisableRenderFlag(RAL::RenderFlag_DepthTest);
        RAL::DepthMask(false);
        RAL::EnableRenderFlag(RAL::RenderFlag_Texture2D);
    }
    // The scissor is switched off last, so the particles are clipped too.
    if (scissor)
        RAL::DisableRenderFlag(RAL::RenderFlag_ScissorTest);
}

void Layout_Item::RenderPicture(const Layout_Values& vals, const float* pos, float scale, float alpha,
                                bool premultiplied, const float uv_stretch[2]) {
    float size_x = vals.Num(Group_Size, 0);
    float size_y = vals.Num(Group_Size, 1);
    // The texture's pixel size is used only when neither the drawn values nor the item's own
    // values carry a size.
    if (!vals.Has(Group_Size) && !values.Has(Group_Size) && texture) {
        size_x = static_cast<float>(texture->width);
        size_y = static_cast<float>(texture->height);
    }
    const float ax = vals.Num(Group_Anchor, 0) * scale;
    const float ay = vals.Num(Group_Anchor, 1) * scale;
    const float x0 = pos[0] - ax, y0 = pos[1] - ay;
    const float x1 = pos[0] + size_x * scale - ax, y1 = pos[1] + size_y * scale - ay;

    float u0 = vals.Num(Group_UV, 0), v0 = vals.Num(Group_UV, 1);
    float u1 = vals.Num(Group_UV, 2), v1 = vals.Num(Group_UV, 3);
    // A non-negative pixel rectangle replaces the uv values. Example: PicRect (32, 0, 64, 32) on a
    // 128 by 64 texture gives u 0.25..0.5 and v 0..0.5.
    if (vals.Num(Group_PicRect, 0) >= 0.0f && texture && texture->width && texture->height) {
        const float tw = static_cast<float>(texture->width);
        const float th = static_cast<float>(texture->height);
        u0 = vals.Num(Group_PicRect, 0) / tw;
        v0 = vals.Num(Group_PicRect, 1) / th;
        u1 = vals.Num(Group_PicRect, 2) / tw;
        v1 = vals.Num(Group_PicRect, 3) / th;
    }
    // A picture repeated along a spanned axis keeps the size of its repeats.
    if (std::fabs(u1 - u0) > 1.0f)
        u1 = u0 + (u1 - u0) * uv_stretch[0];
    if (std::fabs(v1 - v0) > 1.0f)
        v1 = v0 + (v1 - v0) * uv_stretch[1];
    float rgba[4] = {vals.Num(Group_Color, 0), vals.Num(Group_Color, 1), vals.Num(Group_Color, 2),
                     vals.Num(Group_Color, 3) * alpha};
    // For premultiplied textures, the vertex rgb is multiplied by the final alpha too.
    if (premultiplied)
        for (int i = 0; i < 3; ++i)
            rgba[i] *= rgba[3];

    const float rotation = vals.Num(Group_Rotation);
    const float c = rotation != 0.0f ? std::cos(rotation * kDegToRad) : 1.0f;
    const float s = rotation != 0.0f ? std::sin(rotation * kDegToRad) : 0.0f;
    // Rotates a point about the item position (not the anchor) by the rotation in degrees.
    auto turn = [&](float x, float y, float& ox, float& oy) {
        const float dx = x - pos[0], dy = y - pos[1];
        ox = pos[0] + dx * c - dy * s;
        oy = pos[1] + dx * s + dy * c;
    };

    VertexList_2f2f4f& list = Scratch();
    StartScratch(list);
    const float start = vals.Num(Group_StartAngle);
    const float sweep = vals.Num(Group_EndAngle);
    // The end angle is a sweep added to the start. Any sweep of 360 or more either way draws the
    // plain quad. A sweep of 0 gives just two coinciding border points.
    if (sweep > -360.0f && sweep < 360.0f) {
        // Pie: triangles from the centre over the quad's border, clockwise
        // from the start angle (0 pointing up), with the corners (45, 135,
        // 225, 315 degrees) that lie strictly inside the sector.
        const float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
        const float hx = (x1 - x0) * 0.5f, hy = (y1 - y0) * 0.5f;
        // A zero-width or zero-height quad divides by 1 instead, which keeps the uv interpolation
        // finite.
        const float qw = x1 - x0 != 0.0f ? x1 - x0 : 1.0f;
        const float qh = y1 - y0 != 0.0f ? y1 - y0 : 1.0f;
        float border[8][4];
        int n = 0;
        // Direction (sin, -cos) from 0 at the top, divided by its larger component, reaches the
        // edge of the unit square. For example, 45 degrees gives (0.707, -0.707) / 0.707 = (1,
        // -1), the top right corner. The uv is taken from the unrotated point.
        auto border_point = [&](float deg) {
            const float r = std::fmod(deg, 360.0f) * kDegToRad;
            float dx = std::sin(r), dy = -std::cos(r);
            const float m = std::fmax(std::fabs(dx), std::fabs(dy));
            if (m > 0.0f) {
                dx /= m;
                dy /= m;
            }
            const float px = cx + dx * hx, py = cy + dy * hy;
            turn(px, py, border[n][0], border[n][1]);
            border[n][2] = u0 + (u1 - u0) * (px - x0) / qw;
            border[n][3] = v0 + (v1 - v0) * (py - y0) / qh;
            ++n;
        };
        const float end = start + sweep;
        border_point(start);
        // Corners are added only for a finite start of moderate size; otherwise the fan has just
        // the start and end points.
        if (std::isfinite(start) && std::isfinite(sweep) && std::fabs(start) < 1.0e6f) {
            const float step = sweep >= 0.0f ? 90.0f : -90.0f;
            // The first candidate is the corner at or below the start (above it for a negative
            // sweep). For example, start 100 gives floor(55 / 90) * 90 + 45 = 45, which is
            // skipped, and 135 follows if it is before the end.
            float corner = step > 0.0f ? std::floor((start - 45.0f) / 90.0f) * 90.0f + 45.0f
                                       : std::ceil((start - 45.0f) / 90.0f) * 90.0f + 45.0f;
            // At most 6 candidates are tried, and border keeps room for the end point.
            for (int i = 0; i < 6 && n < 7; ++i, corner += step) {
                if (step > 0.0f ? corner <= start : corner >= start)
                    continue;
                if (step > 0.0f ? corner >= end : corner <= end)
                    break;
                border_point(corner);
            }
        }
        border_point(end);
        float ocx, ocy;
        turn(cx, cy, ocx, ocy);
        const float cu = (u0 + u1) * 0.5f, cv = (v0 + v1) * 0.5f;
        // A fan from the rotated centre: n border points give n - 1 triangles, all with the
        // centre's uv in the middle.
        for (int i = 0; i + 1 < n; ++i) {
            Put(list, ocx, ocy, cu, cv, rgba);
            Put(list, border[i][0], border[i][1], border[i][2], border[i][3], rgba);
            Put(list, border[i + 1][0], border[i + 1][1], border[i + 1][2], border[i + 1][3], rgba);
        }
    } else {
        // Two triangles sharing the p1-p2 diagonal, in the same corner order as the stretchable
        // picture parts.
        float p[4][2];
        turn(x0, y0, p[0][0], p[0][1]);
        turn(x0, y1, p[1][0], p[1][1]);
        turn(x1, y0, p[2][0], p[2][1]);
        turn(x1, y1, p[3][0], p[3][1]);
        Put(list, p[0][0], p[0][1], u0, v0, rgba);
        Put(list, p[1][0], p[1][1], u0, v1, rgba);
        Put(list, p[2][0], p[2][1], u1, v0, rgba);
        Put(list, p[2][0], p[2][1], u1, v0, rgba);
        Put(list, p[1][0], p[1][1], u0, v1, rgba);
        Put(list, p[3][0], p[3][1], u1, v1, rgba);
    }
    // An untextured draw switches texturing off, and the line after the draw turns it back on.
    if (texture) {
        RAL::EnableRenderFlag(RAL::RenderFlag_Texture2D);
        texture->Bind();
    } else {
        RAL::DisableRenderFlag(RAL::RenderFlag_Texture2D);
    }
    list.Bind();
    RAL::DrawArrays(RAL::Mode_Triangles, 0, static_cast<int>(list.vertex_count));
    if (!texture)
        RAL::EnableRenderFlag(RAL::RenderFlag_Texture2D);
}

void Layout_Item::RenderMesh(const Layout_Values& vals, const float* pos, float scale, float alpha,
                             bool premultiplied) {
    // The anchor is in mesh units and is subtracted before scaling, unlike the picture, which
    // scales it first.
    const float ax = vals.Num(Group_Anchor, 0);
    const float ay = vals.Num(Group_Anchor, 1);
    const float rotation = vals.Num(Group_Rotation);
    const float c = rotation != 0.0f ? std::cos(rotation * kDegToRad) : 1.0f;
    const float s = rotation != 0.0f ? std::sin(rotation * kDegToRad) : 0.0f;
    const float item_rgba[4] = {vals.Num(Group_Color, 0), vals.Num(Group_Color, 1),
                                vals.Num(Group_Color, 2), vals.Num(Group_Color, 3) * alpha};
    VertexList_2f2f4f& list = Scratch();
    StartScratch(list);
    for (u32 i = 0; i < vertex_count; ++i) {
        const Layout_Vertex& vx = vertices[i];
        const float dx = (vx.position[0].value - ax) * scale;
        const float dy = (vx.position[1].value - ay) * scale;
        float rgba[4];
        for (int k = 0; k < 4; ++k)
            rgba[k] = vx.color[k].value * item_rgba[k];
        if (premultiplied)
            for (int k = 0; k < 3; ++k)
                rgba[k] *= rgba[3];
        Put(list, pos[0] + dx * c - dy * s, pos[1] + dx * s + dy * c, vx.uv[0].value, vx.uv[1].value,
            rgba);
    }
    if (texture) {
        RAL::EnableRenderFlag(RAL::RenderFlag_Texture2D);
        texture->Bind();
    } else {
        RAL::DisableRenderFlag(RAL::RenderFlag_Texture2D);
    }
    // Smooth shading blends the per-vertex colours; the shade model is set back to flat after the
    // draw.
    RAL::ShadeModel(RAL::Shade_Smooth);
    list.Bind();
    // Rounded down to whole triangles: for example, 8 vertices draw 6.
    RAL::DrawArrays(RAL::Mode_Triangles, 0, static_cast<int>(list.vertex_count - list.vertex_count % 3));
    RAL::ShadeModel(RAL::Shade_Flat);
    if (!texture)
        RAL::EnableRenderFlag(RAL::RenderFlag_Texture2D);
}

void Layout_Item::RenderText(Layout_AnimationItem* animation_item, const Layout_Values& vals,
                             const float* pos, float scale, float alpha) {
    Layout_Animation* anim = layout->current_animation;
    // Editing means this animation item is the one the current animation is editing; it then gets
    // a caret even with empty text.
    const bool editing = anim && animation_item && anim->edited_item == animation_item;
    const TString& shown = layout->ReturnStringOrVarContent(text);
    if (shown.IsEmpty() && !editing)
        return;
    const float size_x = vals.Num(Group_Size, 0);
    const float size_y = vals.Num(Group_Size, 1);
    // Non-finite or huge positions and sizes, and a non-positive scale, draw nothing; these
    // returns come before the font's state is changed.
    if (!Finite(pos[0]) || !Finite(pos[1]) || !Finite(scale) || !Finite(size_x) || !Finite(size_y) ||
        !(scale > 0.0f))
        return;
    // The text is copied: measuring and drawing must not see the variable
    // table move under them.
    TString body = shown;

    // The font is shared, so its scale, character width and colour are saved here and restored at
    // the end.
    const float saved_scale = font->scale;
    const float saved_char_width = font->char_width;
    u8 saved_color[4];
    std::memcpy(saved_color, font->draw_color, 4);
    font->scale = scale;
    font->char_width = char_width;
    const float rgba[4] = {vals.Num(Group_Color, 0), vals.Num(Group_Color, 1), vals.Num(Group_Color, 2),
                           vals.Num(Group_Color, 3) * alpha};
    for (int i = 0; i < 4; ++i) {
        const float b = rgba[i] * 255.0f;
        // Clamped to 0..255, with NaN (`b == b` false) giving 0. For example, 0.5 gives 127.5,
        // stored as 127.
        font->draw_color[i] = b <= 0.0f || !(b == b) ? 0 : b >= 255.0f ? 255 : static_cast<u8>(b);
    }
    // Left-scroll text is never wrapped; a line that is too long is shifted left instead.
    const float wrap = size_x > 0.0f && halign != kLeftScroll ? size_x : 0.0f;
    float w = size_x, h = size_y;
    // Unless the box is fixed, the measured height replaces size_y and the measured width replaces
    // size_x. The result is kept in text_box.
    if (!(item_flags & ItemFlag_FixedTextBox))
        h = font->Text(body.c_str(), wrap, true, &w, 0.0f);
    text_box[0] = w;
    text_box[1] = h;
    // The anchor here is not multiplied by scale.
    const float bx = pos[0] + text_offset[0] - vals.Num(Group_Anchor, 0);
    const float by = pos[1] + text_offset[1] - vals.Num(Group_Anchor, 1);
    float y = by;
    // Bottom lifts the text by its whole height and center by half. Center-size centres it in
    // size_y: size_y 100 with h 40 gives +30.
    if (valign == kBottom)
        y = by - h;
    else if (valign == kCenter)
        y = by - h * 0.5f;
    else if (valign == kCenterSize)
        y = by + (size_y - h) * 0.5f;
    const float rotation = vals.Num(Group_Rotation);

    float last_x = bx, last_w = 0.0f, last_y = y;
    const char* p = body.c_str();
    TString line;
    // Each line is measured and aligned on its own. For left-scroll, a line of 260 with room 200
    // starts at bx - 60, so its end stays visible. Editing keeps 4 units for the caret.
    while (true) {
        const char* end = std::strchr(p, '\n');
        const u32 n = end ? static_cast<u32>(end - p) : static_cast<u32>(std::strlen(p));
        line.Set(p, n);
        float wl = 0.0f;
        font->Text(line.c_str(), wrap, true, &wl, 0.0f);
        float x = bx;
        if (halign == kRight) {
            x = bx - wl;
        } else if (halign == kCenter) {
            x = bx - wl * 0.5f;
        } else if (halign == kCenterSize) {
            x = bx + (size_x - wl) * 0.5f;
        } else if (halign == kLeftScroll) {
            const float room = editing ? size_x - 4.0f : size_x;
            if (wl > room && room > 0.0f)
                x = bx - (wl - room);
        }
        font->position.x = x;
        font->position.y = y;
        float took;
        // Rotation turns the line about the item position through the model-view matrix and is
        // undone after the line.
        if (rotation != 0.0f) {
            RAL::MatrixMode(RAL::Matrix_ModelView);
            RAL::PushMatrix();
            RAL::Translate3f(pos[0], pos[1], 0.0f);
            RAL::Rotatef(rotation, 0.0f, 0.0f, 1.0f, false);
            RAL::Translate3f(-pos[0], -pos[1], 0.0f);
            took = font->Text(line.c_str(), wrap, false, nullptr, 0.0f);
            RAL::PopMatrix();
        } else {
            took = font->Text(line.c_str(), wrap, false, nullptr, 0.0f);
        }
        last_x = x;
        last_w = wl;
        last_y = y;
        // The next line starts below by what the font reports it used for this line.
        y += took;
        if (!end)
            break;
        p = end + 1;
    }
    // The caret shows while floor(3 * time) is odd: at time 0.4 it is on, at 0.7 it is off.
    if (editing && (static_cast<long long>(3.0f * layout->time) & 1)) {
        float bar[4];
        // The caret takes the font's colour when that has a non-zero alpha, otherwise the text
        // colour.
        if (font->color[3] != 0)
            for (int i = 0; i < 4; ++i)
                bar[i] = font->color[i] / 255.0f;
        else
            for (int i = 0; i < 4; ++i)
                bar[i] = rgba[i];
        VertexList_2f2f4f& list = Scratch();
        StartScratch(list);
        // A bar 4 wide right after the last line, from 6 above its top, as tall as the text box or
        // one scaled line.
        const float x0 = last_x + last_w, x1 = x0 + 4.0f;
        const float y0 = last_y - 6.0f, y1 = y0 + (h > 0.0f ? h : font->line_height * scale);
        Put(list, x0, y0, 0, 0, bar);
        Put(list, x0, y1, 0, 0, bar);
        Put(list, x1, y0, 0, 0, bar);
        Put(list, x1, y0, 0, 0, bar);
        Put(list, x0, y1, 0, 0, bar);
        Put(list, x1, y1, 0, 0, bar);
        RAL::DisableRenderFlag(RAL::RenderFlag_Texture2D);
        list.Bind();
        RAL::DrawArrays(RAL::Mode_Triangles, 0, 6);
        RAL::EnableRenderFlag(RAL::RenderFlag_Texture2D);
    }
    // Restores the shared font so the next item that draws with it sees its own settings.
    font->scale = saved_scale;
    font->char_width = saved_char_width;
    std::memcpy(font->draw_color, saved_color, 4);
}

}  // namespace KX
