// Particle effects: one frame of update plus sprite generation for an
// emitter holding 10,000 live particles (target: at most 1 ms per frame),
// with every value random so the full per-particle path runs. OpenGL calls
// go to a counting stand-in, so the figure is the engine's own work.
#include <benchmark/benchmark.h>

#include "benchmarks/render/counting_gl.h"
#include "engine/effects/particle_effect.h"
#include "engine/foundation/random.h"
#include "engine/render/ral.h"
#include "engine/render/texture.h"
#include "engine/resources/resources.h"

namespace {

constexpr char kDescription[] = R"(<fx><sub_fx>
  <max_particles value="10000"/><emitter_particles_per_second value="20000"/>
  <emitter_type value="1"/><emitter_size value="50,50,10"/>
  <life_time value="1" value2="2"/><fade_in_duration value="0.1"/><fade_out_duration value="0.3"/>
  <start_size value="2" value2="4"/><end_size value="0.5" value2="1"/>
  <start_direction value="-1,-1,0" value2="1,1,0"/><end_direction value="-0.1,0,0" value2="0.1,0.2,0"/>
  <start_acceleration value="0,10,0" value2="0,20,0"/>
  <start_rotation value="-90" value2="90"/>
  <start_color value="#ffff80ff" value2="#ff8000ff"/><end_color value="#ff000000" value2="#80000000"/>
</sub_fx></fx>)";

void BM_ParticleFrame10k(benchmark::State& state) {
    KX::GLCallsScope scope(KX::bench::CountingGLTable());
    KX::RAL::g_supports_non_pot_textures = 1;
    KX::BuiltInRandomGenerator.Seed(11);
    KX::Resources empty;
    KX::Texture2D* sprite = new KX::Texture2D(1);
    sprite->CreateFromPixels(new KX::u32[4]{~0u, ~0u, ~0u, ~0u}, 2, 2, false);
    auto* effect = new KX::ParticleEffect_Combi(1);
    effect->resources = &empty;
    effect->CreateFromText(kDescription, "benchmark");
    effect->emitters[0]->InitializeWith(sprite);
    effect->Play();
    // Fill the emitter: at 20,000 per second it is full after half a second.
    for (int i = 0; i < 60; ++i)
        effect->Update(1.0f / 60.0f);
    for (auto _ : state) {
        effect->Update(1.0f / 60.0f);
        effect->Render();
    }
    state.counters["live"] = effect->LiveCount();
    state.SetItemsProcessed(state.iterations() * effect->LiveCount());
    effect->Release();
    sprite->Release();
}
BENCHMARK(BM_ParticleFrame10k)->Unit(benchmark::kMicrosecond);

}  // namespace
