// KX::Layout_Object and KX::Layout_Item — what a layout can draw.
//
// An item definition is read once from the layout file: a picture, a text in
// a font, a particle effect, a free vertex mesh (which also carries a
// stretchable picture), or a group whose children are drawn in its place.
// Animation items (layout_animation.h) show an item definition with their
// own animated values each frame; the definition's own values are the
// starting point (`original_values`, restored by Layout::Reset).
//
// Ownership: an item owns its children, its vertex mesh, its particle effect
// instance and one reference to its texture and its font (activated through
// the resource registry by identifier, lazily at the first draw or at
// Compile; given back by Purge). Main thread only.
#pragma once

#include "engine/foundation/array.h"
#include "engine/foundation/tstring.h"
#include "engine/foundation/types.h"
#include "engine/layout/layout_values.h"

namespace KX {

class Layout;
class Layout_AnimationItem;
class Texture2D;
class Font;
class ParticleEffectInstance;

// Base of item definitions and animation items: the name hash and the
// owning layout. Callbacks receive these.
class Layout_Object {
public:
    Layout_Object(Layout* owner, u32 name_hash) : name(name_hash), layout(owner) {}
    virtual ~Layout_Object() = default;
    Layout_Object(const Layout_Object&) = delete;
    Layout_Object& operator=(const Layout_Object&) = delete;

    u32 name;
    Layout* layout;
};

// Bits of Layout_Item::item_flags.
enum : u32 {
    ItemFlag_Opaque = 1u << 0,
    ItemFlag_CenterAnchor = 1u << 1,
    ItemFlag_FixedTextBox = 1u << 2,
    ItemFlag_AnchorScissor = 1u << 3,
    ItemFlag_LocalScissor = 1u << 4,
    // The item belongs to the whole window, not to the layout's view (a
    // shutter, a dimming panel): along a spanned axis the view's range is
    // drawn over the window's whole width (height), so what covers the view
    // covers the window at any window shape; the other items keep their
    // proportions in the frame's viewport. A picture repeated along a
    // spanned axis (uv range above 1) repeats further instead of growing.
    ItemFlag_SpanWidth = 1u << 5,
    ItemFlag_SpanHeight = 1u << 6,
};

// One vertex of an item's free mesh.
struct Layout_Vertex {
    Layout_Value position[3];
    Layout_Value uv[2];
    Layout_Value color[4];
};

// Most vertices one item's mesh keeps (further `vertex` elements are ignored).
constexpr u32 kMaxItemVertices = 4096;

class Layout_Item : public Layout_Object {
public:
    Layout_Item(Layout* owner, u32 name_hash);
    ~Layout_Item() override;

    // Activates texture, font and particle effect when not yet held.
    void ActivateAssets();
    // Gives them back.
    void Purge();
    // Draws the item with the values, picture override and final position of
    // `animation_item` (null: the item's own values). `parent_group` is the
    // group this item is drawn as a child of, or null.
    void Render(Layout_AnimationItem* animation_item, Layout_Item* parent_group);
    // Appends a vertex; false when the mesh is full.
    bool AddVertex(const Layout_Vertex& vertex);
    // Appends the parts of a stretchable picture (border left, top, right,
    // bottom in texture pixels; scale k; with the centre part when `centre`)
    // for the current size, with texture size factors (fx, fy).
    void MakeStretchablePicVertices(const float border[4], float k, bool centre, float fx,
                                    float fy);
    // The item definition below this one named `name` (this included), or null.
    Layout_Item* FindByName(u32 name_hash);
    bool IsGroup() const { return children != nullptr; }

    Texture2D* texture = nullptr;
    Font* font = nullptr;
    ParticleEffectInstance* particles = nullptr;
    u32 picture_id = 0;
    u32 font_id = 0;
    u32 particles_id = 0;
    u32 blend_mode = 0;   // hash; 0 = "normal"
    float char_width = -1.0f;
    u32 item_flags = 0;
    TString text;
    float text_offset[3] = {0, 0, 0};
    TString url;
    Layout_Values values;
    Layout_Values original_values;
    float text_box[2] = {0, 0};
    TString callback_text;
    Layout_Vertex* vertices = nullptr;  // owned, `vertex_capacity` records
    u32 vertex_count = 0;
    u32 vertex_capacity = 0;
    u32 pos_halign = 0;   // hashes; 0 = not given
    u32 pos_valign = 0;
    u32 halign = 0;
    u32 valign = 0;
    float touch_border[4] = {0, 0, 0, 0};
    Array<Layout_Item*, DeletePolicy_Delete>* children = nullptr;  // groups only

private:
    // Activates the texture `id` into `texture` unless it is the one held.
    void UseTexture(u32 id);
    // Draws with `vals` at `pos`; `scale_factor` and `alpha_factor` come from
    // an enclosing group or parent.
    void Draw(const Layout_Values& vals, const float* pos, float scale_factor, float alpha_factor,
              Layout_AnimationItem* animation_item);
    // `uv_stretch` (x, y) multiplies a repeated picture's uv range.
    void RenderPicture(const Layout_Values& vals, const float* pos, float scale, float alpha,
                       bool premultiplied, const float uv_stretch[2]);
    void RenderMesh(const Layout_Values& vals, const float* pos, float scale, float alpha,
                    bool premultiplied);
    void RenderText(Layout_AnimationItem* animation_item, const Layout_Values& vals,
                    const float* pos, float scale, float alpha);

    u32 shown_picture = 0;  // identifier of the texture held in `texture`
};

}  // namespace KX
