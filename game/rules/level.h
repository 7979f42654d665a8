// Zubrik::Level — one seat's playfield: the logical 13 x 14 brick grid that
// balls and the laser test against, the voxel bricks drawn for it, the glow
// overlay of burning and hard bricks, and the brick transfer of the duel.
//
// Cell space: x = column 0..12, y = row 0..13, row 0 at the top. Rows 14..20
// are open space above the paddle; rows 21..1999 are the pit. Brick world
// (78 x 78 x 2 voxels): cell (c, r) covers voxel x 6c .. 6c + 5 and voxel y
// 18 + 3 (13 - r) .. + 2, layer 0 at the back and 1 at the front.
//
// Every brick carries an ID 1..255 in the top byte of its cell values and of
// its voxels, so that a brick's voxels can be removed together.
//
// Invariants: normal_remaining counts the cells of type 3; `cleared` is true
// exactly when no normal brick is left (recomputed on every emptying write).
#pragma once

#include "game/base/game_types.h"

#include "engine/foundation/types.h"
#include "engine/render/vertex_list.h"
#include "engine/voxel/voxel_model.h"
#include "game/rules/field_geometry.h"

namespace KX {
class VoxelSpace2;
class Texture;
}  // namespace KX

namespace Zubrik {

enum CellType : u32 {
    CellType_Empty = 0,
    CellType_Hard = 2,
    CellType_Normal = 3,
    CellType_Pit = 4,
};

// Hard bricks are stored in this colour.
constexpr u32 kHardBrickColor = 0x709070u;
// The ID byte of rubble voxels (brick pieces that came to rest).
constexpr u8 kRubbleID = 255;
// Voxel rows below the grid in the brick world.
constexpr u32 kBrickWorldRowOffset = Field::kBrickWorldRowOffset;

struct Cell {
    u32 value = 0;   // left-half colour | ID << 24; 0 = no brick
    u32 value2 = 0;  // right-half colour | ID << 24
    u32 type = CellType_Empty;
    float burn = 0.0f;  // laser heat 0..1

    // Heats by 6 dt (hard bricks a third of that); true once burnt through
    // (burn then 1).
    bool Burn(float dt);
    // Cools by 0.5 dt, not below 0; true while still hot.
    bool Update(float dt);
};

class Level {
public:
    Level();

    // All cells empty, overlay empty, counts 0, speed bonus as for a full field.
    void Clear();
    // Writes a cell (see the .cpp for the three cases); outside the grid
    // nothing happens.
    void Set(u32 column, u32 row, u32 value, u32 value2);
    // The cell, or null outside the grid.
    Cell* GetCell(u32 column, u32 row);
    const Cell* GetCell(u32 column, u32 row) const;
    // Type / value inside the grid; outside: CellType_Pit for rows 21..1999,
    // else 0.
    u32 GetType(u32 column, u32 row) const;
    u32 GetIdAndColor(u32 column, u32 row) const;
    // Every cell is empty (hard bricks count as bricks).
    bool IsBlank() const;
    // Gives `value` the lowest ID 1..255 no cell uses (unchanged when all are
    // taken).
    void MakeBrickIDUnique(u32& value) const;
    // The voxels of one brick: into `space` at the grid position of the
    // brick world raised by `y_offset` voxel rows, or into `model` when
    // space is null (the caller's blit then adds the world's row offset).
    void CreateVoxelsAt(u32 column, u32 row, u32 value, u32 value2, KX::VoxelSpace2* space,
                        u32 y_offset = 0);
    // Builds `model` (78 x 42 x 3) from the cells.
    void CreateModel();
    // Stamps the model into `space` at row offset 18; `cleared` tells
    // whether a normal brick is left.
    void FillWorld(KX::VoxelSpace2& space);
    // Places a transferred brick near (column, row) (written back), with
    // its voxels in `space` (may be null); false when the grid is full.
    bool RecreateAtSemiRandomPosition(u32& column, u32& row, u32 value, KX::VoxelSpace2* space);
    void UpdateBallSpeedMod();
    // Cools burning bricks and rebuilds the glow overlay; `dt` in seconds.
    void Update(float dt);
    // Draws the overlay. Needs a current OpenGL context.
    void Render();

    static constexpr u32 kColumns = Field::kColumns;
    static constexpr u32 kRows = Field::kRows;
    Cell cells[kColumns * kRows];
    KX::VoxelModel model;
    bool cleared = false;
    KX::VertexList_2f2f4f overlay;
    KX::Texture* white_texture = nullptr;  // not owned; may be null
    float pulse_phase = 0.0f;
    u32 normal_remaining = 0;
    u32 normal_total = 0;
    float ball_speed_bonus = 0.0f;

private:
    void UpdateCleared();
    void AddQuad(u32 column, u32 row, float r, float g, float b, float a);
};

}  // namespace Zubrik
