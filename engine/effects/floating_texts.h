// KX::FloatingTexts — a fixed pool of short texts that appear at a point,
// drift, fade and vanish (score popups and messages).
//
// Each text copies the pool's template fields (colour, shadow, velocity,
// life, fade speed, scale) when it is spawned, so the pool can be restyled
// between spawns without touching texts already on screen. A text loses
// `fade_speed` life per second; below one unit of life its alphas are the
// spawn alphas times the remaining life (an alpha above 1 therefore keeps a
// text opaque for longer); it is removed at 0. When the pool is full the
// oldest text makes room. Texts are centred on their spawn point at their
// first draw (measured once).
//
// No allocation after construction: texts live in the fixed array and are
// copied by value. All texts of a pool are drawn in one font batch.
//
// Ownership: the pool owns its texts and one reference to its font.
// Main thread only.
#pragma once

#include "engine/foundation/types.h"
#include "engine/foundation/vector.h"

namespace KX {

class Font;
class Resources;

constexpr u32 kFloatingTextLength = 32;

struct FloatingText {
    char text[kFloatingTextLength + 1];
    Vector4D<float> color;
    Vector4D<float> shadow_color;   // no shadow while its alpha <= 0
    Vector3D<float> position;       // after the first draw x is the left edge
    Vector3D<float> velocity;       // units per second
    float width;                    // measured width; -1 until the first draw
    float fade_speed;               // life lost per second
    float life;
    float color_alpha;
    float shadow_alpha;
    float scale;

    // One step of anim_factor seconds; true while the text lives.
    bool Update();

    // The step of the pool update in progress (seconds).
    static float anim_factor;
};

class FloatingTexts {
public:
    // A pool of `capacity` texts (0 means 32) drawn with the font resource
    // `font_name` of `resources` (null: Resources::Access()). Without the
    // font the pool works but draws nothing.
    FloatingTexts(Resources* resources, const char* font_name, u32 capacity);
    ~FloatingTexts();
    FloatingTexts(const FloatingTexts&) = delete;
    FloatingTexts& operator=(const FloatingTexts&) = delete;

    // Adds a text (null reads as "", longer than 32 characters is cut) at
    // `position`; the new entry, valid until the next Spawn or Update.
    FloatingText* Spawn(const char* text, const Vector3D<float>& position);
    // Advances every text by `dt` seconds and removes the dead ones, keeping
    // the survivors in spawn order.
    void Update(float dt);
    // Draws every text under the current matrices, translated by `origin`.
    void Render();
    // Moves every text by `offset`.
    void Move(const Vector3D<float>& offset);
    void Clear() { count = 0; }

    u32 Count() const { return count; }
    const FloatingText& At(u32 index) const { return items[index]; }

    // Template of new texts and drawing options.
    float scale = 1.0f;
    Vector3D<float> velocity{0.0f, -300.0f, 0.0f};
    float fade_speed = 2.0f;
    float life = 1.5f;
    Vector4D<float> color{1.0f, 1.0f, 0.2f, 2.0f};
    Vector4D<float> shadow_color{0.0f, 0.0f, 0.0f, 0.0f};
    Vector3D<float> shadow_offset{2.0f, 2.0f, 0.0f};
    Vector3D<float> origin;
    bool flip_glyphs = false;
    float fixed_advance = -1.0f;    // -1: proportional with kerning

private:
    FloatingText* items;
    u32 count = 0;
    u32 capacity;
    Font* font = nullptr;           // one reference, or null
};

}  // namespace KX
