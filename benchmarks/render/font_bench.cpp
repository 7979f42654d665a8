// Font speed: glyphs laid out per millisecond for a 2,000-character paragraph
// (measured only, and drawn into a counting OpenGL table), and the time to
// build the glyph atlas. Uses the system's DejaVu Sans.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "benchmarks/render/counting_gl.h"
#include "engine/foundation/hash.h"
#include "engine/render/font.h"
#include "engine/render/ral.h"
#include "engine/foundation/resource_parameter.h"

namespace KX {
namespace {

// The file is read once, on first use, into a static vector. If the file cannot be opened, the
// stream yields nothing and the vector stays empty, which both callers test before building.
const std::vector<u8>& FontFile() {
    static const std::vector<u8> bytes = [] {
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        return std::vector<u8>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }();
    return bytes;
}

// The size goes in as decimal text under the hash of "size" (18 becomes "18") and is applied
// before building from the cached bytes. The result is CreateFromMemory's.
bool BuildFont(Font& font, unsigned size) {
    ResourceParameter params[kResourceParameterSlots];
    char text[16];
    std::snprintf(text, sizeof(text), "%u", size);
    SetResourceParameter(params, GenerateHashFromString("size"), text);
    font.ApplyParameters(params, kResourceParameterSlots);
    return font.CreateFromMemory(FontFile().data(), u32(FontFile().size()));
}

// 2,000 characters of words, spaces and sentence punctuation.
std::string Paragraph() {
    const char* words[] = {"Zubrik", "bricks", "paddle", "ball", "voxel", "laser", "level",
                           "extra", "glue", "multi-ball", "score", "AV", "Wave", "to"};
    std::string text;
    for (int i = 0; text.size() < 2000; ++i) {
        text += words[(i * 7) % 14];
        // Every ninth word ends the sentence with ". ".
        text += (i % 9 == 8) ? ". " : " ";
    }
    // The last word can run past 2,000 characters, so the text is cut to exactly 2,000.
    text.resize(2000);
    return text;
}

void LayOut(benchmark::State& state, bool measure_only) {
    GLCallsScope scope(bench::CountingGLTable());
    RAL::InitialRALStates();
    Font font;
    if (FontFile().empty() || !BuildFont(font, 18)) {
        state.SkipWithError("DejaVu Sans not available");
        return;
    }
    const std::string text = Paragraph();
    // The counter is zeroed only after the font is built, so atlas creation calls stay out of
    // gl_calls_per_text.
    bench::CountedGLCalls() = 0;
    for (auto _ : state) {
        float width = 0;
        benchmark::DoNotOptimize(font.Text(text.c_str(), 600.0f, measure_only, &width, -1));
    }
    // kIsRate divides by elapsed seconds, and the division by 1000 turns the rate into glyphs per
    // millisecond. For example, 2,000 characters times 500 iterations in 1 s gives 1,000.
    state.counters["glyphs_per_ms"] =
        benchmark::Counter(double(text.size()) * double(state.iterations()) / 1000.0,
                           benchmark::Counter::kIsRate);
    state.counters["gl_calls_per_text"] = double(bench::CountedGLCalls()) / double(state.iterations());
}

void BM_FontParagraphMeasure(benchmark::State& state) { LayOut(state, true); }
BENCHMARK(BM_FontParagraphMeasure);

void BM_FontParagraphDraw(benchmark::State& state) { LayOut(state, false); }
BENCHMARK(BM_FontParagraphDraw);

void BM_FontAtlasBuild(benchmark::State& state) {
    GLCallsScope scope(bench::CountingGLTable());
    RAL::InitialRALStates();
    if (FontFile().empty()) {
        state.SkipWithError("DejaVu Sans not available");
        return;
    }
    Font font;
    // The same Font object is rebuilt on every iteration at the pixel size given by the argument,
    // 18 or 64.
    for (auto _ : state)
        if (!BuildFont(font, unsigned(state.range(0)))) {
            state.SkipWithError("font build failed");
            return;
        }
    // The atlas size reported is the one from the last build.
    state.counters["atlas_width"] = font.atlas_width;
    state.counters["atlas_height"] = font.atlas_height;
}
BENCHMARK(BM_FontAtlasBuild)->Arg(18)->Arg(64)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace KX
