/*
 * Runs and draws the paddle's beam. Each frame, Update finds the brick in the paddle's column,
 * grows or retracts the beam toward it and heats that brick once the beam reaches it. It reports
 * energy spent, bricks burnt through and voxels carved through LaserEvents, then rebuilds the beam
 * as one textured quad and moves the sparks to its tip. Render draws the sparks and that quad.
 * Reset empties the quad and idles the sparks, so the beam restarts from zero length.
 */
#include "game/match/laser.h"

#include "engine/render/ral.h"
#include "game/rules/field_geometry.h"
#include "game/rules/level.h"

namespace Zubrik {

using KX::RAL;

Laser::Laser(KX::Resources* resources) : texture(resources, "laser") {
    beam.Allocate(56);
    Reset();
}

// The unique_ptr takes ownership and deletes any previous effect; Reset then leaves the new effect
// idle.
void Laser::SetSparks(KX::ParticleEffectInstance* effect) {
    sparks.reset(effect);
    Reset();
}

void Laser::Reset() {
    if (sparks) {
        sparks->Restart(false);
        sparks->ActivateSpawn(false);
    }
    sparks_spawning = false;
    beam.vertex_count = 0;
    beam.write_offset = 0;
    length = 0.0f;
    hitting_solid = false;
}

void Laser::Update(float dt, const LaserField& field, bool fire, LaserEvents& events) {
    hitting_solid = false;
    if (sparks)
        sparks->Update(dt);
    if (field.dead) {
        fire = false;
        length = 0.0f;
    } else if (field.energy <= 0.0f) {
        fire = false;
    }
    // Casting a negative float to u32 is undefined, so a paddle left of column 0 is given the
    // largest u32 instead.
    const float column_f = Field::WorldXToColumn(field.paddle_x);
    const u32 column = column_f < 0.0f ? 0xFFFFFFFFu : static_cast<u32>(column_f);
    int brick_row = -1;
    // Scans from row 13 down to row 0 and keeps the first Normal or Hard cell; brick_row stays -1
    // when the column has none.
    for (int r = 13; r >= 0; --r) {
        if (field.level.GetType(column, static_cast<u32>(r)) == CellType_Normal ||
            field.level.GetType(column, static_cast<u32>(r)) == CellType_Hard) {
            brick_row = r;
            break;
        }
    }
    // The beam stops at that brick: row 3 gives 24 - 4 = 20 units and row 13 about 6.67. With no
    // brick it may reach 30.
    const float max_length = brick_row >= 0 ? 24.0f - 1.3333f * brick_row : 30.0f;
    float factor = 0.5f;
    float tip_offset = 0.5f;
    bool retract = !fire;
    // A brick burns only once the beam already stands at full length on it. Burning doubles the
    // energy rate (factor 1) and pulls the tip back by half a unit.
    if (brick_row >= 0 && length >= max_length) {
        if (fire) {
            Cell* cell = field.level.GetCell(column, static_cast<u32>(brick_row));
            hitting_solid = cell->type == CellType_Hard;
            if (cell->Burn(dt))
                events.OnLaserBurntBrick(column, static_cast<u32>(brick_row));
            factor = 1.0f;
            tip_offset = -0.5f;
        }
    }
    if (fire && !retract) {
        events.OnLaserEnergyUsed(factor * dt);
        // Carves every sixth voxel row below the tip: length 10 gives n = 21, so y = 21, 15, 9 and
        // 3.
        const int n = static_cast<int>(2.2500055f * length) - 1;
        const int x = static_cast<int>(6.0f * column_f);
        for (int y = n; y >= 0; y -= 6)
            events.OnLaserCarve(x, y);
        // Grows at 70 units per second and shrinks at 100; the clamp below holds it at the brick's
        // stop or at 30.
        length += 70.0f * dt;
    } else {
        length -= 100.0f * dt;
        if (length < 0.0f)
            length = 0.0f;
    }
    if (length > max_length)
        length = max_length;
    beam.vertex_count = 0;
    beam.write_offset = 0;
    if (length <= 0.0f) {
        // The beam is gone: the sparks in the air run out.
        if (sparks && sparks_spawning)
            sparks->ActivateSpawn(false);
        sparks_spawning = false;
        return;
    }
    const float tip_len = length + tip_offset;
    tip[0] = field.paddle_x;
    // The tip, and with it the sparks, stays at least 2.5 units above the paddle even while the
    // beam is short.
    tip[1] = field.paddle_y + (tip_len > 2.5f ? tip_len : 2.5f);
    tip[2] = 1.0f;
    if (sparks) {
        sparks->SetPosition(tip[0], tip[1], tip[2]);
        sparks->Play();
        sparks_spawning = true;
    }
    scroll += 2.0f * dt;
    while (scroll >= 1.0f)
        scroll -= 1.0f;
    const float x0 = field.paddle_x - 1.6f, x1 = field.paddle_x + 1.6f;
    const float y0 = field.paddle_y, y1 = field.paddle_y + length;
    // The texture repeats once per 30 units of length and slides by 2 repeats per second, so the
    // beam appears to flow upwards.
    const float v_top = scroll - length / 30.0f, v_bottom = scroll;
    const float c[4] = {1, 1, 1, 1};
    const float tl[3] = {x0, y1, 0.95f}, bl[3] = {x0, y0, 0.95f};
    const float tr[3] = {x1, y1, 0.95f}, br[3] = {x1, y0, 0.95f};
    const float uv_tl[2] = {0, v_top}, uv_bl[2] = {0, v_bottom};
    const float uv_tr[2] = {1, v_top}, uv_br[2] = {1, v_bottom};
    // The triangles (tl, bl, tr) and (tr, bl, br) form the quad, six vertices in all.
    beam.Vertex_3vp2vt4vc(tl, uv_tl, c);
    beam.Vertex_3vp2vt4vc(bl, uv_bl, c);
    beam.Vertex_3vp2vt4vc(tr, uv_tr, c);
    beam.Vertex_3vp2vt4vc(tr, uv_tr, c);
    beam.Vertex_3vp2vt4vc(bl, uv_bl, c);
    beam.Vertex_3vp2vt4vc(br, uv_br, c);
}

void Laser::Render() {
    if (sparks)
        sparks->Render();
    if (!beam.vertex_count)
        return;
    RAL::EnableRenderFlag(RAL::RenderFlag_DepthTest);
    RAL::EnableRenderFlag(RAL::RenderFlag_Blend);
    // Additive blending: the beam brightens what lies behind it and never darkens it.
    RAL::BlendFunc(RAL::Blend_SrcAlpha, RAL::Blend_One);
    texture.Bind();
    beam.Bind();
    RAL::DrawArrays(RAL::Mode_Triangles, 0, static_cast<int>(beam.vertex_count));
    RAL::EnableRenderFlag(RAL::RenderFlag_Texture2D);
    RAL::DisableRenderFlag(RAL::RenderFlag_Blend);
}

}  // namespace Zubrik
