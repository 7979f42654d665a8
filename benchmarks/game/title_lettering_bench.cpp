// The title's lettering on the CPU: shooting holes into it (the removed
// voxels become pieces from the ring pool) and moving and meshing 4,096
// live pieces at once, the whole pool. No display: the figures are the
// game's own work per frame.
#include <benchmark/benchmark.h>

#include "engine/voxel/voxel_model.h"
#include "engine/voxel/voxel_space.h"
#include "game/screens/text_pieces.h"
#include "game/screens/title_lettering.h"

namespace {

using KX::u32;
using Zubrik::TextDynamicVoxel;
using Zubrik::TextPiecePool;
using Zubrik::TitleLettering;

constexpr float kFrame = 1.0f / 60.0f;

// A model of the lettering's size with every voxel set.
void FullModel(KX::VoxelModel& model, u32 color) {
    model.SetSize({304, 16, 1});
    for (u32 y = 0; y < 16; ++y)
        for (u32 x = 0; x < 304; ++x)
            model.Set(x, y, 0, color);
}

// The lettering made from two full models, moved on by `first_step`
// seconds. Not copyable: the lettering keeps pointers to the models.
struct FullLettering {
    explicit FullLettering(float first_step) : lettering(pool) {
        FullModel(back, 0xFF3060C0u);
        FullModel(front, 0xFF40A0FFu);
        lettering.Create(&back, &front);
        lettering.Update(first_step);
    }
    FullLettering(const FullLettering&) = delete;
    FullLettering& operator=(const FullLettering&) = delete;

    KX::VoxelModel back, front;
    TextPiecePool pool;
    TitleLettering lettering;
};

// One shot per iteration at the lettering's middle row, walking along the
// line; a fresh pass (the lettering whole again) every 100 shots.
void BM_ShootLettering(benchmark::State& state) {
    FullLettering full(0.0f);
    TitleLettering& lettering = full.lettering;
    int shot = 0;
    for (auto _ : state) {
        lettering.world.MakeHole({20 + 3 * (shot % 100), 8, 0}, TitleLettering::kHoleRadius, true);
        if (++shot % 100 == 0) {
            state.PauseTiming();
            lettering.scroll = TitleLettering::kScrollEnd;
            lettering.Update(0.0f);
            state.ResumeTiming();
        }
    }
    state.counters["live_pieces"] = static_cast<double>(full.pool.Live());
}
BENCHMARK(BM_ShootLettering);

// A frame of the title while the shooting goes on: the lettering moves on
// and one hole is shot (as with the pointer held).
void BM_TitleFrameWhileShooting(benchmark::State& state) {
    FullLettering full(3.0f);
    TitleLettering& lettering = full.lettering;
    for (auto _ : state) {
        lettering.Update(kFrame);
        lettering.Shoot(0.5f, 0.8f, 16.0f / 9.0f);
        benchmark::DoNotOptimize(lettering.world.BuildDynamicVertices());
    }
    state.counters["live_pieces"] = static_cast<double>(full.pool.Live());
}
BENCHMARK(BM_TitleFrameWhileShooting);

// 4,096 live pieces (every slot of the pool) in one world: a frame moves
// them and writes their vertices. Their lives are renewed so none dies.
void BM_FourThousandLivePieces(benchmark::State& state) {
    TextPiecePool pool;
    KX::VoxelSpace2 world;
    world.SetSize({320, 16, 2}, {32, 16, 2}, TextPiecePool::kSlots);
    for (u32 i = 0; i < TextPiecePool::kSlots; ++i) {
        TextDynamicVoxel* piece = pool.Take();
        piece->pos = {static_cast<float>(i % 300), static_cast<float>(i % 16), 0.5f};
        piece->half_size = (i & 1) ? 0.5f : 0.25f;
        piece->color = 0xFF40A0FFu;
        piece->spin = 900.0f;
        piece->rise = 40.0f;
        piece->axis = {0.0f, 0.6f, 0.8f};
        world.AddDynamicVoxel(piece);
    }
    for (auto _ : state) {
        for (u32 i = 0; i < world.dynamic_voxels.count; ++i)
            world.dynamic_voxels[i]->life = 1.0f;
        world.Update(kFrame);
        benchmark::DoNotOptimize(world.BuildDynamicVertices());
    }
    state.counters["live_pieces"] = static_cast<double>(pool.Live());
    world.Free();
}
BENCHMARK(BM_FourThousandLivePieces);

// Meshing one chunk of the lettering (32 x 16 x 2 voxels, every one set), as
// a chunk that scrolls into view after the lettering was renewed.
void BM_RebuildLetteringChunk(benchmark::State& state) {
    FullLettering full(0.0f);
    TitleLettering& lettering = full.lettering;
    u32 chunk = 1;
    for (auto _ : state) {
        state.PauseTiming();
        lettering.world.Chunk(chunk).dirty = true;
        state.ResumeTiming();
        benchmark::DoNotOptimize(lettering.world.UpdateChunkMesh(chunk));
    }
}
BENCHMARK(BM_RebuildLetteringChunk);

}  // namespace
