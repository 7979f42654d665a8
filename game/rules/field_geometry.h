// The playfield's geometry: one home for every measure that the ball, the
// laser, the extras, the bot, the level and the scene share.
//
// Three spaces meet here:
// - cell space (the rules): x = column 0..13 across the grid, y = row with
//   row 0 at the top, growing downwards; a cell is 1 x 1. The paddle's band
//   lies near row 18; rows 21..1999 are the pit.
// - world space (the scene and the paddle): x = 0 at the field's centre,
//   growing right; y growing upwards; world units.
// - brick-world voxels: the 78 x 78 x 2 voxel world the bricks are carved
//   from; a cell is 6 voxels wide and 3 high, grid row r starting at voxel
//   row 18 + 3 (13 - r).
#pragma once

namespace Zubrik {
namespace Field {

// --- cell space ---------------------------------------------------------------
constexpr unsigned kColumns = 13;
constexpr unsigned kRows = 14;
// Rows from here to kLastPitRow are the pit a ball falls into.
constexpr unsigned kFirstPitRow = 21;
constexpr unsigned kLastPitRow = 1999;
// The cell-space x of the field's centre line (world x = 0).
constexpr float kCentreColumn = 6.5f;
// Where a ball centre turns at the side walls and the top wall, cells.
constexpr float kWallLeft = 0.2f;
constexpr float kWallRight = 12.8f;
constexpr float kWallTop = -2.8f;
// A brick (c, r) is hit by a ball centre inside [c + kBrickLeft, c +
// kBrickRight] x [r + kBrickTop, r + kBrickBottom]: the cell grown by the
// ball's radius (0.15 cells across, 0.3 cells up and down).
constexpr float kBrickLeft = -0.15f;
constexpr float kBrickRight = 1.15f;
constexpr float kBrickTop = -0.3f;
constexpr float kBrickBottom = 1.3f;
// Where a new ball rests on the paddle, cells.
constexpr float kBallRestColumn = 6.5f;
constexpr float kBallRestRow = 17.9f;

// --- world space --------------------------------------------------------------
// Cells per world unit along x, and world units per cell along x.
constexpr float kWorldToCells = 0.375000924f;
constexpr float kCellsToWorld = 2.66666f;
// The paddle rests at this world height; its half width at scale 1; a ball
// centre between kPaddleBandLow and kPaddleBandHigh above the paddle and
// within its half width bounces off it (world units).
constexpr float kPaddleY = -12.0f;
constexpr float kPaddleHalfWidth = 2.5f;
constexpr float kPaddleBandLow = 0.5f;
constexpr float kPaddleBandHigh = 1.5f;
// The paddle's centre stays within ±(kPaddleTravel - half width), world units.
constexpr float kPaddleTravel = 18.2f;

// Cell-space row `row` to world y: row 0 is the field's top edge (13.25),
// row 14 its bottom edge (-5.25).
inline float RowToWorldY(float row) { return (1.0f - row / 14.0f) * 18.5f - 5.25f; }
// Cell-space x to world x.
inline float ColumnToWorldX(float column) { return (column - kCentreColumn) * kCellsToWorld; }
// World x to cell-space x.
inline float WorldXToColumn(float x) { return x * kWorldToCells + kCentreColumn; }

// --- brick-world voxels -------------------------------------------------------
constexpr unsigned kBrickVoxelsX = 6;  // voxels across one cell
constexpr unsigned kBrickVoxelsY = 3;  // voxel rows of one cell
// Voxel rows below the grid in the brick world.
constexpr unsigned kBrickWorldRowOffset = 18;
// The brick world spans the playing width of 35 world units with 78 voxels
// (78 / 35 = 2.2285714 voxels a unit) and the height from world y -5.5 up
// with 42 voxel rows over 19 units (2.2105262); these place the paddle in
// it, where flying debris homes in.
constexpr float kBrickVoxelsPerWorldX = 2.2285714f;
constexpr float kBrickVoxelsPerWorldY = 2.2105262f;
constexpr float kBrickWorldLeft = -17.5f;  // world x of voxel column 0
constexpr float kBrickWorldBottom = -5.5f; // world y of voxel row 20
// The first voxel column of cell `column` and the first voxel row of grid
// row `row` in the brick world (with the row offset).
inline unsigned BrickVoxelX(unsigned column) { return kBrickVoxelsX * column; }
inline unsigned BrickVoxelY(unsigned row) { return kBrickWorldRowOffset + kBrickVoxelsY * (kRows - 1 - row); }

}  // namespace Field
}  // namespace Zubrik
