// The shadow map's mesh, rebuilt on the CPU in every frame in which pieces
// fly over the floor: a full brick wall of a level (hidden inside, soft at
// its edges) with rubble and faint piece shadows scattered round it. No
// display.
#include <benchmark/benchmark.h>

#include "engine/foundation/random.h"
#include "game/scene/scene.h"

namespace {

using KX::u32;
using Zubrik::Shadow;

// Bricks over rows 20 ... 69 of the map with a few holes, rubble and faint
// shadows in the 40 rows below them: about what a busy level shows.
void BusyMap(Shadow& shadow) {
    KX::RandomMT random(7);
    for (u32 y = 20; y < 70; ++y)
        for (u32 x = 0; x < Shadow::kWidth; ++x)
            if (random.Rand() % 16 != 0)
                shadow.Set(x, y, Zubrik::ShadowType_BrickSet);
    for (u32 i = 0; i < 300; ++i) {
        const u32 x = random.Rand() % Shadow::kWidth, y = 70 + random.Rand() % 40;
        shadow.Set(x, y, i % 3 ? Zubrik::ShadowType_RubbleSet : Zubrik::ShadowType_FaintIfEmpty);
    }
}

void BM_ShadowMeshRebuild(benchmark::State& state) {
    Shadow shadow(nullptr);
    BusyMap(shadow);
    for (auto _ : state) {
        shadow.dirty = true;
        shadow.Update();
        benchmark::DoNotOptimize(shadow.field_mesh.vertex_count);
    }
    state.counters["triangles"] = shadow.field_mesh.vertex_count / 3;
}
BENCHMARK(BM_ShadowMeshRebuild)->Unit(benchmark::kMicrosecond);

}  // namespace
