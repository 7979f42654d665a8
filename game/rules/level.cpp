/*
 * Keeps a seat's brick grid and its views: Set writes cells and keeps normal_remaining, the speed
 * bonus and cleared current; CreateModel and FillWorld turn the cells into voxels, and
 * CreateVoxelsAt also writes single bricks into a live space. Update cools laser heat and rebuilds
 * the overlay vertex list each frame, which Render draws additively.
 */
#include "game/rules/level.h"

#include <cmath>

#include "engine/foundation/random.h"
#include "engine/render/ral.h"
#include "engine/render/texture.h"
#include "engine/voxel/voxel_space.h"

namespace Zubrik {

namespace {

// Dims the brick colour per voxel, leaving three bright highlight voxels.
const u32 kBrickMask[3][6] = {
    {0xFFEFEFEFu, 0xFFCFCFCFu, 0xFFCFCFCFu, 0xFFCFCFCFu, 0xFFCFCFCFu, 0xFFCFCFCFu},
    {0xFFCFCFCFu, 0xFFCFCFCFu, 0xFFFFFFFFu, 0xFFCFCFCFu, 0xFFCFCFCFu, 0xFFCFCFCFu},
    {0xFFCFCFCFu, 0xFFCFCFCFu, 0xFFCFCFCFu, 0xFFCFCFCFu, 0xFFFFFFFFu, 0xFFCFCFCFu},
};

// 13 x 14 = 182 cells times six vertices; Update adds at most one quad per cell, so the list fits.
constexpr u32 kOverlayVertices = 1092;  // six per cell

}  // namespace

bool Cell::Burn(float dt) {
    // At dt = 1/60 a normal brick gains 0.1 a call and burns through in about 10 calls, a hard one
    // in about 31.
    burn += type == CellType_Hard ? 6.0f * dt * 0.33f : 6.0f * dt;
    if (burn >= 1.0f) {
        burn = 1.0f;
        return true;
    }
    return false;
}

bool Cell::Update(float dt) {
    burn -= 0.5f * dt;
    if (burn < 0.0f)
        burn = 0.0f;
    return burn > 0.0f;
}

Level::Level() {
    overlay.Allocate(kOverlayVertices);
    Clear();
}

void Level::Clear() {
    for (Cell& c : cells)
        c = Cell();
    overlay.vertex_count = 0;
    overlay.write_offset = 0;
    normal_remaining = normal_total = 0;
    ball_speed_bonus = 1.0f;
    cleared = true;
}

Cell* Level::GetCell(u32 column, u32 row) {
    return column < kColumns && row < kRows ? &cells[row * kColumns + column] : nullptr;
}

const Cell* Level::GetCell(u32 column, u32 row) const {
    return column < kColumns && row < kRows ? &cells[row * kColumns + column] : nullptr;
}

u32 Level::GetType(u32 column, u32 row) const {
    if (const Cell* c = GetCell(column, row))
        return c->type;
    // Rows 21..1999 outside the grid read as the pit at any column; every other outside position
    // reads as 0, the empty type.
    return row >= 21 && row <= 1999 ? static_cast<u32>(CellType_Pit) : 0u;
}

u32 Level::GetIdAndColor(u32 column, u32 row) const {
    if (const Cell* c = GetCell(column, row))
        return c->value;
    return row >= 21 && row <= 1999 ? static_cast<u32>(CellType_Pit) : 0u;
}

void Level::UpdateBallSpeedMod() {
    // E.g. 30 of 40 normal bricks left gives 0.2 * (1 - 0.75) = 0.05; without normal bricks the
    // bonus is 0.
    ball_speed_bonus =
        normal_total ? 0.2f * (1.0f - static_cast<float>(normal_remaining) / normal_total) : 0.0f;
}

void Level::UpdateCleared() {
    // Only normal bricks block clearing; a field of hard bricks and empties is cleared.
    cleared = true;
    for (const Cell& c : cells)
        if (c.type != CellType_Empty && c.type != CellType_Hard)
            cleared = false;
}

void Level::Set(u32 column, u32 row, u32 value, u32 value2) {
    Cell* c = GetCell(column, row);
    if (!c)
        return;
    // Value 0 empties the cell yet stores value2 as given; only emptying a normal brick lowers the
    // count and the bonus.
    if (value == 0) {
        const bool was_normal = c->type == CellType_Normal;
        c->type = CellType_Empty;
        c->value = 0;
        c->value2 = value2;
        c->burn = 0.0f;
        if (was_normal) {
            --normal_remaining;
            UpdateBallSpeedMod();
        }
        UpdateCleared();
        return;
    }
    if (c->type == CellType_Normal) {
        // Overwriting a normal brick keeps the count right.
        --normal_remaining;
    }
    c->burn = 0.0f;
    // Exactly 0x00FF00 in the low 24 bits makes a hard brick: the ID bytes stay, both colours
    // become kHardBrickColor, and the normal count is not raised.
    if ((value & 0xFFFFFFu) == 0x00FF00u) {
        c->type = CellType_Hard;
        c->value = (value & 0xFF000000u) | kHardBrickColor;
        c->value2 = (value2 & 0xFF000000u) | kHardBrickColor;
    } else {
        c->type = CellType_Normal;
        c->value = value;
        c->value2 = value2;
        ++normal_remaining;
    }
    UpdateBallSpeedMod();
    UpdateCleared();
}

bool Level::IsBlank() const {
    for (const Cell& c : cells)
        if (c.type != CellType_Empty)
            return false;
    return true;
}

void Level::MakeBrickIDUnique(u32& value) const {
    // IDs are read from value only; the search starts at 1, so 0 is never handed out. Bricks with
    // IDs 1, 2 and 4 give 3.
    bool used[256] = {};
    for (const Cell& c : cells)
        if (c.type != CellType_Empty)
            used[c.value >> 24] = true;
    for (u32 id = 1; id < 256; ++id) {
        if (!used[id]) {
            value = (value & 0xFFFFFFu) | (id << 24);
            return;
        }
    }
}

void Level::CreateVoxelsAt(u32 column, u32 row, u32 value, u32 value2, KX::VoxelSpace2* space,
                           u32 y_offset) {
    for (u32 k = 0; k < 3; ++k) {
        for (u32 j = 0; j < 6; ++j) {
            const u32 base = (j < 3 ? value : value2) & kBrickMask[k][j];
            // The front voxel gets a random brightness n OR-ed into all three colour bytes, 0..15
            // on the top row and left column, 0..31 elsewhere; its lowest bit then follows the (k,
            // j) parity checkerboard.
            u32 n = KX::BuiltInRandomGenerator.Rand() & ((k == 0 || j == 0) ? 15u : 31u);
            if ((k & 1) == (j & 1))
                n |= 1u;
            else
                n &= ~1u;
            const u32 front = base | n | (n << 8) | (n << 16);
            const u32 x = Field::BrickVoxelX(column) + j;
            // Subtracting the offset puts row 13 at model y 0..2 and row 0 at 39..41, filling the
            // 42 model rows; y_offset adds it back for a space.
            const u32 y = Field::BrickVoxelY(row) - Field::kBrickWorldRowOffset + k;
            if (space) {
                space->Set(base, {x, y + y_offset, 0});
                space->Set(front, {x, y + y_offset, 1});
            } else {
                model.Set(x, y, 0, base);
                model.Set(x, y, 1, front);
            }
        }
    }
}

void Level::CreateModel() {
    if (model.size.x != 78 || model.size.y != 42 || model.size.z != 3)
        if (!model.SetSize({78, 42, 3}))
            return;
    model.Fill(0);
    for (u32 row = 0; row < kRows; ++row)
        for (u32 column = 0; column < kColumns; ++column) {
            const Cell& c = cells[row * kColumns + column];
            if (c.type != CellType_Empty)
                CreateVoxelsAt(column, row, c.value, c.value2, nullptr);
        }
}

void Level::FillWorld(KX::VoxelSpace2& space) {
    CreateModel();
    if (model.data)
        space.Blit(model, {0, 0, 0}, {0, kBrickWorldRowOffset, 0});
    // A field without normal bricks is won at once rather than never.
    UpdateCleared();
}

bool Level::RecreateAtSemiRandomPosition(u32& column, u32& row, u32 value, KX::VoxelSpace2* space) {
    MakeBrickIDUnique(value);
    bool found = false;
    // The given cell and up to nine random cells are tried; after that a row-major scan takes the
    // first empty cell, so placement fails only on a full grid.
    for (int attempt = 0; attempt < 10 && !found; ++attempt) {
        const Cell* c = GetCell(column, row);
        if (c && c->type == CellType_Empty) {
            found = true;
            break;
        }
        column = KX::BuiltInRandomGenerator.Rand() % kColumns;
        row = KX::BuiltInRandomGenerator.Rand() % kRows;
    }
    for (u32 r = 0; r < kRows && !found; ++r)
        for (u32 c = 0; c < kColumns && !found; ++c)
            if (cells[r * kColumns + c].type == CellType_Empty) {
                column = c;
                row = r;
                found = true;
            }
    if (!found)
        return false;
    // Both halves get value, so the brick is one colour; burn 0.9 shows it as a red glow fading
    // over 1.8 seconds.
    Set(column, row, value, value);
    cells[row * kColumns + column].burn = 0.9f;
    const Cell& placed = cells[row * kColumns + column];
    if (space) {
        const bool reports = space->report_removals;
        space->report_removals = false;
        CreateVoxelsAt(column, row, placed.value, placed.value2, space, kBrickWorldRowOffset);
        space->report_removals = reports;
    }
    return true;
}

void Level::AddQuad(u32 column, u32 row, float r, float g, float b, float a) {
    const float rgba[4] = {r, g, b, a};
    const float c0 = static_cast<float>(column), c1 = c0 + 1.0f;
    const float r0 = static_cast<float>(row), r1 = r0 + 1.0f;
    const float corners[6][4] = {{c0, r1, 0, 1}, {c1, r1, 1, 1}, {c0, r0, 0, 0},
                                 {c0, r0, 0, 0}, {c1, r1, 1, 1}, {c1, r0, 1, 0}};
    for (const auto& v : corners)
        overlay.Vertex_3vp2vt4vc(v, v + 2, rgba);
}

void Level::Update(float dt) {
    // Hard bricks pulse with alpha (sin + 1) / 4, from 0 to 0.5.
    pulse_phase += 10.0f * dt;
    const float pulse = (std::sin(pulse_phase) + 1.0f) * 0.25f;
    overlay.vertex_count = 0;
    overlay.write_offset = 0;
    for (u32 row = 0; row < kRows; ++row)
        for (u32 column = 0; column < kColumns; ++column) {
            Cell& c = cells[row * kColumns + column];
            if (c.type == CellType_Empty)
                continue;
            // A cell still hot after cooling shows a red quad with its heat as alpha instead of
            // the pulse; a hard brick that cooled to 0 in this call falls through to the pulse.
            if (c.burn > 0.0f && c.Update(dt)) {
                AddQuad(column, row, 1.0f, 0.4f, 0.4f, c.burn);
                continue;
            }
            if (c.type == CellType_Hard)
                AddQuad(column, row, 1.0f, 1.0f, 1.0f, pulse);
        }
}

void Level::Render() {
    if (!overlay.vertex_count)
        return;
    KX::RAL::PushMatrix();
    KX::RAL::Scale3f(8.0f / 3.0f, -4.0f / 3.0f, 1.0f);
    KX::RAL::Translate3f(-6.5f, -10.0f, 0.67f);
    // No depth test or depth writes and additive blending by source alpha, so the glow brightens
    // the bricks without hiding them.
    KX::RAL::DisableRenderFlag(KX::RAL::RenderFlag_DepthTest);
    KX::RAL::DepthMask(false);
    KX::RAL::EnableRenderFlag(KX::RAL::RenderFlag_Blend);
    KX::RAL::BlendFunc(KX::RAL::Blend_SrcAlpha, KX::RAL::Blend_One);
    if (white_texture) {
        KX::RAL::EnableRenderFlag(KX::RAL::RenderFlag_Texture2D);
        white_texture->Bind();
    } else {
        KX::RAL::DisableRenderFlag(KX::RAL::RenderFlag_Texture2D);
    }
    overlay.Bind();
    KX::RAL::DrawArrays(KX::RAL::Mode_Triangles, 0, static_cast<int>(overlay.vertex_count));
    KX::RAL::EnableRenderFlag(KX::RAL::RenderFlag_Texture2D);
    KX::RAL::DisableRenderFlag(KX::RAL::RenderFlag_Blend);
    KX::RAL::PopMatrix();
}

}  // namespace Zubrik
