// Throughput of the engine's compressor on 64 KiB blocks of data-file-like
// text (compressible) and of noise (stored), and of the scrambled text form.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "engine/foundation/comprex.h"
#include "engine/foundation/text_crypt.h"

namespace {

constexpr unsigned kBlock = 64 * 1024;

// Builds exactly kBlock bytes, the same on every call because the generator starts from a fixed
// seed. With `text_like`, whole fragments are appended, so the last one may run past the end.
// Otherwise each byte is the low byte of one draw, which gives noise.
std::vector<unsigned char> MakeBlock(bool text_like) {
    std::mt19937 rng(2024);
    static const char* const kWords[] = {"<item ", "name=\"", "brick", "\" value=\"", "0.25", "\"/>\n", "  ", "layout"};
    std::vector<unsigned char> block;
    while (block.size() < kBlock) {
        if (text_like) {
            // The `% 8` must match the eight entries of kWords; a fragment added without raising
            // it would never be picked.
            for (const char* w = kWords[rng() % 8]; *w; ++w)
                block.push_back(static_cast<unsigned char>(*w));
        } else {
            block.push_back(static_cast<unsigned char>(rng()));
        }
    }
    // Cuts off whatever the last fragment added past kBlock, so the length passed to Pack and
    // Unpack below is exact.
    block.resize(kBlock);
    return block;
}

void BM_ComprexPack(benchmark::State& state) {
    const std::vector<unsigned char> input = MakeBlock(state.range(0) != 0);
    std::vector<unsigned char> packed(kBlock);
    unsigned size = 0;
    for (auto _ : state) {
        size = KX::Comprex::Pack(input.data(), packed.data(), kBlock);
        benchmark::DoNotOptimize(size);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBlock);
    // The input is the same in every iteration, so the last size stands for all of them; a packed
    // size of 16384 gives a ratio of 0.25.
    state.counters["ratio"] = static_cast<double>(size) / kBlock;
}
// Arg(1) runs on the text block and Arg(0) on noise; ArgName labels the runs "text:1" and
// "text:0".
BENCHMARK(BM_ComprexPack)->Arg(1)->Arg(0)->ArgName("text");

void BM_ComprexUnpack(benchmark::State& state) {
    const std::vector<unsigned char> input = MakeBlock(state.range(0) != 0);
    std::vector<unsigned char> packed(kBlock);
    std::vector<unsigned char> output(kBlock);
    // Packed once, outside the timed loop, so only Unpack is measured; packed_size says how many
    // packed bytes to read and kBlock how many to write.
    const unsigned packed_size = KX::Comprex::Pack(input.data(), packed.data(), kBlock);
    for (auto _ : state) {
        benchmark::DoNotOptimize(KX::Comprex::Unpack(packed.data(), output.data(), packed_size, kBlock));
        // Makes the bytes written into output count as used, so the unpacking cannot be dropped as
        // dead work.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBlock);
}
BENCHMARK(BM_ComprexUnpack)->Arg(1)->Arg(0)->ArgName("text");

// Scrambling and unscrambling a packed 64 KiB text, as data files are read.
void BM_TextCryptDeCrypt(benchmark::State& state) {
    const std::vector<unsigned char> input = MakeBlock(true);
    KX::TString scrambled(reinterpret_cast<const char*>(input.data()), kBlock);
    KX::TextCrypt::EnCrypt(scrambled, true);
    for (auto _ : state) {
        // Each iteration takes a fresh copy, so every DeCrypt starts from the same scrambled text;
        // the copy is part of the timed work.
        KX::TString text(scrambled);
        benchmark::DoNotOptimize(KX::TextCrypt::DeCrypt(text));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBlock);
}
BENCHMARK(BM_TextCryptDeCrypt);

}  // namespace
