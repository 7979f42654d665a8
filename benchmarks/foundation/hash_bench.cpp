// Throughput of the name hash over names of typical and long lengths.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/foundation/hash.h"

namespace {

// Makes exactly `length` characters, one per step, cycling through 'a' to 'z'; a length of 28
// gives the alphabet followed by "ab".
std::string MakeText(size_t length) {
    std::string text;
    for (size_t i = 0; text.size() < length; ++i)
        text += static_cast<char>('a' + i % 26);
    return text;
}

void BM_GenerateHashFromString(benchmark::State& state) {
    const std::string text = MakeText(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(KX::GenerateHashFromString(text.c_str()));
    // range(0) equals the text's length, since MakeText makes exactly that many characters.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_GenerateHashFromString)->Arg(8)->Arg(32)->Arg(1024)->Arg(64 * 1024);

void BM_GenerateHashFromStringI(benchmark::State& state) {
    const std::string text = MakeText(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(KX::GenerateHashFromStringI(text.c_str(), 0));
    // Only the shortest and longest lengths are run for the case-insensitive form.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_GenerateHashFromStringI)->Arg(8)->Arg(64 * 1024);

}  // namespace
