/*
 * Runs the pool of floating texts. Spawn copies the pool's template into the next array slot, and
 * Update stores the step in the shared FloatingText::anim_factor before it ages and compacts the
 * texts. Render draws every text through the pool's font inside one batch, and it saves and
 * restores each font setting it changes. Texts are plain values, moved with memmove and
 * assignment.
 */
#include "engine/effects/floating_texts.h"

#include <cmath>
#include <cstring>

#include "engine/foundation/hash.h"
#include "engine/render/font.h"
#include "engine/render/ral.h"
#include "engine/resources/resources.h"

namespace KX {

// FloatingTexts::Update writes this value before it steps the texts, so each text's Update reads
// the step of the current frame.
float FloatingText::anim_factor = 0.0f;

namespace {

// Rounds to the nearest byte and clamps, so an alpha template of 2.0 gives 255 and a channel of
// 0.5 gives 128.
u8 ToByte(float channel) {
    const float v = std::round(channel * 255.0f);
    return static_cast<u8>(v <= 0.0f ? 0 : (v >= 255.0f ? 255 : static_cast<int>(v)));
}

void SetFontColor(Font& font, const Vector4D<float>& c) {
    font.draw_color[0] = ToByte(c.x);
    font.draw_color[1] = ToByte(c.y);
    font.draw_color[2] = ToByte(c.z);
    font.draw_color[3] = ToByte(c.w);
}

}  // namespace

// Worked numbers with the default template (fade speed 2, life 1.5, alpha 2.0): after 0.5 s life
// is 0.5 and the alpha is 2.0 × 0.5 = 1.0, which is still fully opaque once clamped. The text
// becomes see-through only as its life nears 0.
bool FloatingText::Update() {
    const float s = anim_factor;
    life -= fade_speed * s;
    if (life < 1.0f) {
        color.w = color_alpha * life;
        shadow_color.w = shadow_alpha * life;
    }
    position += velocity * s;
    return life > 0.0f;
}

FloatingTexts::FloatingTexts(Resources* resources, const char* font_name, u32 pool_capacity)
    : capacity(pool_capacity ? pool_capacity : 32) {
    // Fixed storage for the pool's lifetime; Spawn and Update only copy entries within it.
    items = new FloatingText[capacity];
    Resources* registry = resources ? resources : Resources::Access();
    // dynamic_cast leaves font null when the activated resource is not a Font, and Render then
    // returns at once.
    font = dynamic_cast<Font*>(registry->Activate(font_name ? font_name : ""));
    if (font)
        font->AddRef();
}

FloatingTexts::~FloatingTexts() {
    delete[] items;
    if (font)
        font->Release();
}

FloatingText* FloatingTexts::Spawn(const char* text, const Vector3D<float>& position) {
    // When the pool is full, every entry shifts down one slot and items[0], the oldest, is
    // dropped, so the new text takes the last slot. A pointer returned earlier now points at the
    // next newer text.
    if (count >= capacity) {
        std::memmove(items, items + 1, (capacity - 1) * sizeof(FloatingText));
        --count;
    }
    FloatingText& t = items[count];
    const char* source = text ? text : "";
    const size_t n = std::min<size_t>(std::strlen(source), kFloatingTextLength);
    std::memcpy(t.text, source, n);
    t.text[n] = 0;
    t.color = color;
    t.shadow_color = shadow_color;
    t.position = position;
    t.velocity = velocity;
    // A negative width marks the text as not yet measured; Render measures it and centres it at
    // its first draw.
    t.width = -1.0f;
    t.fade_speed = fade_speed;
    t.life = life;
    // The spawn alphas are kept separately because Update overwrites color.w and shadow_color.w
    // while the text fades.
    t.color_alpha = color.w;
    t.shadow_alpha = shadow_color.w;
    t.scale = scale;
    ++count;
    return &t;
}

void FloatingTexts::Update(float dt) {
    if (count == 0)
        return;
    FloatingText::anim_factor = dt;
    u32 kept = 0;
    // Compacts in place: each survivor moves down over the dead texts before it, so spawn order is
    // kept in a single pass.
    for (u32 i = 0; i < count; ++i) {
        if (!items[i].Update())
            continue;
        if (kept != i)
            items[kept] = items[i];
        ++kept;
    }
    count = kept;
}

void FloatingTexts::Move(const Vector3D<float>& offset) {
    for (u32 i = 0; i < count; ++i)
        items[i].position += offset;
}

void FloatingTexts::Render() {
    if (count == 0 || !font)
        return;
    RAL::PushMatrix();
    RAL::Translate3f(origin.x, origin.y, origin.z);
    // The font is a shared resource, so every setting changed here is put back before returning.
    const float saved_scale = font->scale;
    const float saved_advance = font->char_width;
    const bool saved_flip = font->flip_glyphs;
    font->flip_glyphs = flip_glyphs;
    font->char_width = fixed_advance;
    // batch_depth is raised around the loop and lowered after it, and the flush happens only when
    // the depth returns to 0, so a batch a caller already opened stays open.
    ++font->batch_depth;
    for (u32 i = 0; i < count; ++i) {
        FloatingText& t = items[i];
        font->scale = t.scale;
        if (t.width < 0.0f) {
            float width = 0.0f;
            // Measuring call (third argument true) that fills width; x then moves left by half the
            // width, so the text is centred on its spawn point. For example, a width of 80 moves x
            // by -40.
            font->Text(t.text, 0.0f, true, &width, 0.0f);
            t.width = width;
            t.position.x -= 0.5f * width;
        }
        // The shadow is drawn first so the main text lies on top of it.
        if (t.shadow_color.w > 0.0f) {
            font->position = t.position + shadow_offset;
            SetFontColor(*font, t.shadow_color);
            font->Text(t.text, 0.0f, false, nullptr, 0.0f);
        }
        font->position = t.position;
        SetFontColor(*font, t.color);
        font->Text(t.text, 0.0f, false, nullptr, 0.0f);
    }
    if (--font->batch_depth <= 0) {
        font->batch_depth = 0;
        font->Flush();
        font->vertices.vertex_count = 0;
        font->vertices.write_offset = 0;
    }
    font->scale = saved_scale;
    font->char_width = saved_advance;
    font->flip_glyphs = saved_flip;
    RAL::PopMatrix();
    // Leaves the font drawing opaque white for its next user.
    SetFontColor(*font, Vector4D<float>(1.0f, 1.0f, 1.0f, 1.0f));
}

}  // namespace KX
