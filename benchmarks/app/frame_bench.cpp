// Per-frame costs of the application framework without a window: the input
// hub with the game's ten triggers and a held key, and the state machine
// walking a three-deep active path.
#include <benchmark/benchmark.h>

#include "engine/app/game_manager.h"
#include "engine/app/game_state.h"
#include "engine/app/input.h"

namespace {

void BM_InputFrameTenTriggersOneHeldKey(benchmark::State& state) {
    KX::Input input(nullptr);
    for (unsigned id = 0; id < 10; ++id) {
        KX::InputTrigger* t = input.RegisterInputTrigger(new KX::InputTrigger(id, "bench", "", id / 5));
        t->mapping.SetKeyboard(0x20 + id);
    }
    KX::InputTriggerMappingInfo held;
    held.SetKeyboard(0x22);
    for (auto _ : state) {
        input.QueueTriggerInput(held);
        input.SetSpecialCommand(KX::SpecialCommand_None);
        input.Update(1.0f / 60.0f);
        benchmark::DoNotOptimize(input.IsTriggered(2));
        input.EndFrame();
    }
}
BENCHMARK(BM_InputFrameTenTriggersOneHeldKey);

void BM_UpdateThreeDeepStatePath(benchmark::State& state) {
    KX::GameStates top;
    KX::GameState* a = new KX::GameState(1);
    KX::GameState* b = new KX::GameState(2);
    KX::GameState* c = new KX::GameState(3);
    top.RegisterState(a);
    a->substates.RegisterState(b);
    b->substates.RegisterState(c);
    top.MakeInitialState(a);
    top.HandleStateChange(1.0f / 60.0f, nullptr, nullptr, nullptr);
    a->PushSubState(2);
    a->PushSubState(3);
    top.UpdateCurrent(1.0f / 60.0f);
    for (auto _ : state) {
        top.HandleStateChange(1.0f / 60.0f, nullptr, nullptr, nullptr);
        top.UpdateCurrent(1.0f / 60.0f);
    }
    benchmark::DoNotOptimize(top.GetAbsoluteCurrentGameState());
}
BENCHMARK(BM_UpdateThreeDeepStatePath);

}  // namespace
