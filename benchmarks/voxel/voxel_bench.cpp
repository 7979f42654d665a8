// Voxel world costs on the CPU side, measured on the game's shapes: the
// brick world (78 x 78 x 2 voxels in 18 x 9 x 2 chunks, 13 x 14 bricks of
// 6 x 3 x 2 voxels, up to 4096 dynamic voxels). Drawing goes to a no-op
// OpenGL table, so the figures are the engine's own work without a driver.
#include <benchmark/benchmark.h>

#include <random>

#include "engine/render/gl_calls.h"
#include "engine/render/ral.h"
#include "engine/voxel/voxel_space.h"

namespace {

using KX::u32;
using KX::u8;
using V3 = KX::Vector3D<KX::u32>;
using F3 = KX::Vector3D<float>;

template <typename F>
struct NoOp;
template <typename R, typename... A>
struct NoOp<R (*)(A...)> {
    static R Call(A...) { return R(); }
};

// An OpenGL table whose every call the voxel code makes does nothing.
KX::GLCalls NoOpGL() {
    KX::GLCalls t = KX::RealGLCalls();
#define KX_NOOP(name) t.name = &NoOp<decltype(t.name)>::Call
    KX_NOOP(Color4f); KX_NOOP(Enable); KX_NOOP(Disable); KX_NOOP(BlendFunc);
    KX_NOOP(EnableClientState); KX_NOOP(DisableClientState); KX_NOOP(VertexPointer);
    KX_NOOP(TexCoordPointer); KX_NOOP(ColorPointer); KX_NOOP(NormalPointer); KX_NOOP(DepthMask);
    KX_NOOP(ShadeModel); KX_NOOP(MatrixMode); KX_NOOP(LoadIdentity); KX_NOOP(LoadMatrixf);
    KX_NOOP(DrawArrays); KX_NOOP(DrawElements); KX_NOOP(Clear); KX_NOOP(ClearColor);
    KX_NOOP(Viewport); KX_NOOP(Lightfv); KX_NOOP(Materialf); KX_NOOP(Materialfv);
    KX_NOOP(TexEnvi); KX_NOOP(Hint); KX_NOOP(Fogi); KX_NOOP(Fogf); KX_NOOP(PixelStorei);
    KX_NOOP(GetError); KX_NOOP(BindTexture);
#undef KX_NOOP
    return t;
}

// The brick world as the game sets it up: faces the camera never sees are
// masked per chunk.
void MakeBrickWorld(KX::VoxelSpace2& space, u32 max_dynamic) {
    space.hidden_faces = KX::NeighbourFlag_Back;
    space.SetSize(V3(78, 78, 2), V3(18, 9, 2), max_dynamic);
    for (u32 i = 0; i < space.num_chunks; ++i) {
        KX::VoxelChunk& chunk = space.Chunk(i);
        if (chunk.grid_pos.y < 3)
            chunk.hidden_faces |= KX::NeighbourFlag_Down;
        if (chunk.grid_pos.y > 3)
            chunk.hidden_faces |= KX::NeighbourFlag_Up;
        if (chunk.grid_pos.x == 0)
            chunk.hidden_faces |= KX::NeighbourFlag_Left;
        if (chunk.grid_pos.x > 3)
            chunk.hidden_faces |= KX::NeighbourFlag_Right;
    }
}

// A full level: 13 x 14 bricks of 6 x 3 x 2 voxels, each with its own ID,
// noisy front colours, placed 18 voxels up as the game does.
void FillLevel(KX::VoxelSpace2& space) {
    std::mt19937 random(7);
    for (u32 r = 0; r < 14; ++r)
        for (u32 c = 0; c < 13; ++c) {
            const u32 id = 1 + r * 13 + c;
            const u32 base = (id << 24) | (random() & 0xCFCFCF);
            for (u32 k = 0; k < 3; ++k)
                for (u32 j = 0; j < 6; ++j) {
                    const u32 x = 6 * c + j, y = 3 * (13 - r) + k + 18;
                    const u32 n = random() & 31;
                    space.Set(base, V3(x, y, 0));
                    space.Set(base | n | n << 8 | n << 16, V3(x, y, 1));
                }
        }
}

void RebuildAll(KX::VoxelSpace2& space) {
    for (u32 i = 0; i < space.num_chunks; ++i)
        space.UpdateChunkMesh(i);
}

void FillChunk(KX::VoxelSpace2& space, bool checkerboard) {
    for (u32 z = 0; z < 2; ++z)
        for (u32 y = 0; y < 9; ++y)
            for (u32 x = 0; x < 18; ++x)
                if (!checkerboard || (x + y + z) % 2 == 0)
                    space.Set(0xFF808080, V3(x, y, z));
}

void BM_RebuildMesh_FullChunk(benchmark::State& state) {
    KX::VoxelSpace2 space;
    space.SetSize(V3(18, 9, 2), V3(18, 9, 2), 0);
    FillChunk(space, state.range(0) != 0);
    KX::VoxelChunk& chunk = space.Chunk(0);
    for (auto _ : state) {
        chunk.RebuildMesh();
        benchmark::DoNotOptimize(chunk.indices);
    }
    state.counters["triangles"] = chunk.index_count / 3;
}
BENCHMARK(BM_RebuildMesh_FullChunk)->ArgName("checkerboard")->Arg(0)->Arg(1);

void BM_BrickWorld_FillAndRebuild(benchmark::State& state) {
    KX::VoxelSpace2 space;
    MakeBrickWorld(space, 16);
    for (auto _ : state) {
        space.Clear();
        FillLevel(space);
        RebuildAll(space);
    }
    u32 triangles = 0;
    for (u32 i = 0; i < space.num_chunks; ++i)
        triangles += space.Chunk(i).index_count / 3;
    state.counters["triangles"] = triangles;
}
BENCHMARK(BM_BrickWorld_FillAndRebuild)->Unit(benchmark::kMicrosecond);

void BM_BrickWorld_RebuildOnly(benchmark::State& state) {
    KX::VoxelSpace2 space;
    MakeBrickWorld(space, 16);
    FillLevel(space);
    for (auto _ : state) {
        for (u32 i = 0; i < space.num_chunks; ++i)
            space.Chunk(i).dirty = true;
        RebuildAll(space);
    }
}
BENCHMARK(BM_BrickWorld_RebuildOnly)->Unit(benchmark::kMicrosecond);

void BM_Set(benchmark::State& state) {
    KX::VoxelSpace2 space;
    MakeBrickWorld(space, 16);
    std::mt19937 random(3);
    u32 positions[1024];
    for (u32& p : positions)
        p = random();
    u32 i = 0;
    for (auto _ : state) {
        const u32 p = positions[i++ & 1023];
        // Alternates additions and removals at random places.
        space.Set((i & 1) ? 0xFF000000u | p : 0, V3(p % 90, (p >> 8) % 81, (p >> 16) & 1));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Set);

void BM_MakeHole(benchmark::State& state) {
    KX::VoxelSpace2 space;
    MakeBrickWorld(space, 16);
    const int radius = static_cast<int>(state.range(0));
    int step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FillLevel(space);
        state.ResumeTiming();
        const KX::Vector3D<int> centre(10 + (step * 7) % 60, 20 + (step * 5) % 40, 1);
        space.MakeHole(centre, radius, true);
        ++step;
    }
}
BENCHMARK(BM_MakeHole)->ArgName("radius")->Arg(0)->Arg(2)->Arg(4);

void BM_DestroyAllVoxelsWithID_FullBrickWorld(benchmark::State& state) {
    KX::VoxelSpace2 space;
    MakeBrickWorld(space, 16);
    u32 id = 1;
    for (auto _ : state) {
        state.PauseTiming();
        FillLevel(space);
        state.ResumeTiming();
        space.DestroyAllVoxelsWithID(static_cast<u8>(id));
        id = id % 182 + 1;
    }
}
BENCHMARK(BM_DestroyAllVoxelsWithID_FullBrickWorld)->Unit(benchmark::kMicrosecond);

class Spinning : public KX::DynamicVoxel {
public:
    void Update() override {
        angle += 250.0f * anim_factor;
        pos.z += 10.0f * anim_factor;
    }
};

void AddDynamic(KX::VoxelSpace2& space, u32 count) {
    std::mt19937 random(11);
    for (u32 i = 0; i < count; ++i) {
        auto* voxel = new Spinning();
        voxel->pos = F3(float(random() % 78), float(random() % 78), 1.0f);
        voxel->axis = F3(0.6f, 0.8f, 0.0f);
        voxel->color = 0xFF000000u | random();
        voxel->life = 1e9f;
        space.AddDynamicVoxel(voxel);
    }
}

void BM_Dynamic_UpdateAndVertices(benchmark::State& state) {
    KX::VoxelSpace2 space;
    const u32 count = static_cast<u32>(state.range(0));
    space.SetSize(V3(78, 78, 2), V3(18, 9, 2), count);
    AddDynamic(space, count);
    for (auto _ : state) {
        space.Update(1.0f / 60.0f);
        benchmark::DoNotOptimize(space.BuildDynamicVertices());
    }
}
BENCHMARK(BM_Dynamic_UpdateAndVertices)->ArgName("voxels")->Arg(512)->Arg(4096)->Unit(benchmark::kMicrosecond);

// One game frame of the brick world: a brick is hit (its voxels removed,
// neighbours dirtied), 4096 dynamic voxels are stepped, everything is drawn
// with the game's rebuild budget. Counters: triangles drawn.
void BM_Frame_BrickWorldWithDynamic(benchmark::State& state) {
    KX::GLCallsScope no_gl(NoOpGL());
    KX::RAL::InitialRALStates();
    KX::VoxelSpace2 space;
    MakeBrickWorld(space, 4096);
    FillLevel(space);
    AddDynamic(space, 4096);
    space.Render(F3(0, 0, 0), F3(220, 142, 2), 11110, true);
    const bool hit = state.range(0) != 0;
    u32 id = 1;
    for (auto _ : state) {
        if (hit) {
            state.PauseTiming();
            FillLevel(space);
            state.ResumeTiming();
            space.DestroyAllVoxelsWithID(static_cast<u8>(id));
            id = id % 182 + 1;
        }
        space.Update(1.0f / 60.0f);
        space.Render(F3(0, 0, 0), F3(220, 142, 2), 11110, true);
    }
    state.counters["triangles"] = space.rendered_triangles;
    state.counters["dynamic_triangles"] = space.rendered_dynamic_triangles;
}
BENCHMARK(BM_Frame_BrickWorldWithDynamic)->ArgName("brick_hit")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Triangles a full level draws against the faces that can be seen at all:
// 78 x 42 front faces (2 triangles each); every side of the block of bricks
// is masked by hidden_faces.
void BM_FullLevel_TrianglesDrawn(benchmark::State& state) {
    KX::GLCallsScope no_gl(NoOpGL());
    KX::RAL::InitialRALStates();
    KX::VoxelSpace2 space;
    MakeBrickWorld(space, 16);
    FillLevel(space);
    for (auto _ : state)
        space.Render(F3(0, 0, 0), F3(220, 142, 2), 11110, false);
    state.counters["triangles"] = space.rendered_triangles;
    state.counters["visible_face_triangles"] = 78 * 42 * 2;
}
BENCHMARK(BM_FullLevel_TrianglesDrawn)->Unit(benchmark::kMicrosecond);

}  // namespace
