// How much the render layer's state cache saves: a typical layout frame
// (items of a menu screen: quads in a few textures and colours, some texts,
// a scissored list) is replayed through a counting OpenGL table.
#include <benchmark/benchmark.h>

#include "benchmarks/render/counting_gl.h"
#include "engine/render/ral.h"
#include "engine/render/vertex_list.h"

namespace KX {
namespace {

struct FrameCounts {
    unsigned long state_changes = 0;  // setter calls made to the layer
    unsigned long draws = 0;
};

// One frame of a layout screen with `items` items. Every item sets its whole
// state the way layout drawing does, whether or not it changed.
FrameCounts LayoutFrame(VertexList_2f2f4f& quads, int items) {
    FrameCounts n;
    const u32 textures[4] = {11, 12, 13, 14};
    for (int i = 0; i < items; ++i) {
        RAL::MatrixMode(RAL::Matrix_ModelView);
        RAL::LoadIdentity();
        RAL::TranslateXYf(float(i % 8) * 100.0f, float(i / 8) * 40.0f);
        RAL::ScaleXYf(1.0f, 1.0f);
        RAL::EnableRenderFlag(RAL::RenderFlag_Blend);
        RAL::EnableRenderFlag(RAL::RenderFlag_Texture2D);
        RAL::SetRenderFlag(RAL::RenderFlag_ScissorTest, (i / 16) % 2 == 1);
        RAL::BlendFunc(RAL::Blend_SrcAlpha, (i % 10 == 9) ? RAL::Blend_One : RAL::Blend_OneMinusSrcAlpha);
        RAL::DepthMask(false);
        RAL::ShadeModel(RAL::Shade_Flat);
        RAL::Color4f(1.0f, 1.0f, 1.0f, (i % 5 == 0) ? 0.5f : 1.0f);
        RAL::TexBind2D(textures[(i / 3) % 4]);
        quads.Bind();
        RAL::DrawArrays(RAL::Mode_TriangleStrip, 0, 4);
        n.state_changes += 15;  // the calls above, DrawArrays not counted
        n.draws += 1;
    }
    return n;
}

void BM_LayoutFrameStateCache(benchmark::State& state) {
    GLCallsScope scope(bench::CountingGLTable());
    RAL::InitialRALStates();
    VertexList_2f2f4f quads;
    quads.Allocate(4);
    for (int v = 0; v < 4; ++v)
        quads.Vertex_3p(float(v & 1), float(v >> 1), 0.0f);
    const int items = static_cast<int>(state.range(0));
    unsigned long state_changes = 0, draws = 0;
    bench::CountedGLCalls() = 0;
    for (auto _ : state) {
        const FrameCounts n = LayoutFrame(quads, items);
        state_changes += n.state_changes;
        draws += n.draws;
    }
    const double gl_calls = double(bench::CountedGLCalls());
    state.counters["state_changes_per_frame"] = double(state_changes) / double(state.iterations());
    state.counters["gl_calls_per_frame"] = gl_calls / double(state.iterations());
    // GL calls (draw calls included) per 1,000 state changes; without the
    // cache every state change would be at least one OpenGL call: 1,000 + draws.
    state.counters["gl_calls_per_1000_changes"] = 1000.0 * gl_calls / double(state_changes);
    state.counters["uncached_per_1000_changes"] =
        1000.0 * double(state_changes + draws) / double(state_changes);
}
BENCHMARK(BM_LayoutFrameStateCache)->Arg(64)->Arg(256);

void BM_MatrixTransforms(benchmark::State& state) {
    GLCallsScope scope(bench::CountingGLTable());
    RAL::InitialRALStates();
    for (auto _ : state) {
        RAL::LoadIdentity();
        RAL::Translate3f(1, 2, 3);
        RAL::Rotatef(30, 0, 1, 0, false);
        RAL::Scale3f(2, 2, 2);
        RAL::PushMatrix();
        RAL::TranslateXf(4);
        RAL::PopMatrix();
        benchmark::DoNotOptimize(RAL::GetMatrix(RAL::Matrix_ModelView)[12]);
    }
    state.SetItemsProcessed(state.iterations() * 7);
}
BENCHMARK(BM_MatrixTransforms);

}  // namespace
}  // namespace KX
