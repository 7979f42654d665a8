// Texture loading cost: decoding a 1024 x 1024 PNG and JPEG, and the whole
// path from file bytes to upload (decode, premultiply, padding or reduction,
// upload call). Uploads go to a counting OpenGL table, so the figures are the
// CPU work of the engine and the image libraries, not the driver's copy.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/render/gl_calls.h"
#include "engine/render/image_decode.h"
#include "engine/render/image_encode.h"
#include "engine/render/image_scaler.h"
#include "engine/render/ral.h"
#include "engine/render/texture.h"

namespace {

using KX::u32;

// A picture with smooth areas, edges and some noise, like game artwork.
std::vector<u32> Artwork(u32 w, u32 h) {
    // Each pixel packs red in the low byte, then green, blue, and alpha in the top byte.
    std::vector<u32> px(static_cast<size_t>(w) * h);
    u32 seed = 12345;
    for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x) {
            // A linear congruential step; bits 16 to 19 of the state give noise from 0 to 15.
            seed = seed * 1103515245u + 12345u;
            const u32 noise = (seed >> 16) & 15;
            // Red ramps across the row and wraps to one byte after the noise is added. For x =
            // 1023 and w = 1024: 260865 / 1024 = 254, plus noise 15 gives 269, and & 0xFF leaves
            // 13.
            const u32 r = ((x * 255) / w + noise) & 0xFF;
            const u32 g = ((y * 255) / h) & 0xFF;
            // Blue alternates between 200 and 40 on a 64-pixel checkerboard; with noise it peaks
            // at 215, still inside a byte.
            const u32 b = (((x / 64 + y / 64) & 1) ? 200 : 40) + noise;
            // Odd 32-pixel columns are opaque, while even ones take (x * 7) & 0xFF; x = 10 gives
            // 70.
            const u32 a = ((x / 32) & 1) ? 255 : (x * 7) & 0xFF;
            px[static_cast<size_t>(y) * w + x] = r | (g << 8) | (b << 16) | (a << 24);
        }
    return px;
}

// The encoded files are made once, through the static in TheFiles, so encoding stays outside every
// timed loop. png_npot's 1000 x 700 size sends texture creation down its non-power-of-two path.
struct Files {
    std::vector<unsigned char> png, jpg, png_npot;
    Files() {
        const std::vector<u32> art = Artwork(1024, 1024);
        KX::encodePNG(png, art.data(), 1024, 1024);
        KX::encodeJPG(jpg, art.data(), 1024, 1024, 90);
        const std::vector<u32> npot = Artwork(1000, 700);
        KX::encodePNG(png_npot, npot.data(), 1000, 700);
    }
};

const Files& TheFiles() {
    static const Files files;
    return files;
}

int uploads = 0;
// Texture ids count up from 1 across all benchmarks and are never reset.
GLuint next_id = 1;
void APIENTRY CountGenTextures(GLsizei n, GLuint* ids) {
    for (GLsizei i = 0; i < n; ++i)
        ids[i] = next_id++;
}
void APIENTRY IgnoreDeleteTextures(GLsizei, const GLuint*) {}
void APIENTRY IgnoreBindTexture(GLenum, GLuint) {}
void APIENTRY IgnoreTexParameteri(GLenum, GLenum, GLint) {}
void APIENTRY CountTexImage2D(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void* pixels) {
    ++uploads;
    // DoNotOptimize keeps the pixel pointer observed, so the work that produced it is not dropped.
    benchmark::DoNotOptimize(pixels);
}
GLenum APIENTRY NoError() { return GL_NO_ERROR; }

KX::GLCalls CountingTable() {
    // Value-initialisation leaves every entry not set below null.
    KX::GLCalls t{};
    t.GenTextures = CountGenTextures;
    t.DeleteTextures = IgnoreDeleteTextures;
    t.BindTexture = IgnoreBindTexture;
    t.TexParameteri = IgnoreTexParameteri;
    t.TexImage2D = CountTexImage2D;
    t.GetError = NoError;
    return t;
}

void BM_DecodePNG_1024(benchmark::State& state) {
    const Files& f = TheFiles();
    std::vector<unsigned char> pixels;
    unsigned long w, h;
    for (auto _ : state) {
        KX::decodePNG(pixels, w, h, f.png.data(), f.png.size());
        benchmark::DoNotOptimize(pixels.data());
    }
    // The byte count is the decoded RGBA output, 1024 × 1024 × 4 = 4,194,304 bytes per iteration,
    // not the compressed file size.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 1024 * 1024 * 4);
}
BENCHMARK(BM_DecodePNG_1024)->Unit(benchmark::kMillisecond);

void BM_DecodeJPG_1024(benchmark::State& state) {
    const Files& f = TheFiles();
    std::vector<unsigned char> pixels;
    unsigned long w, h;
    for (auto _ : state) {
        KX::decodeJPG(pixels, w, h, f.jpg.data(), f.jpg.size());
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 1024 * 1024 * 4);
}
BENCHMARK(BM_DecodeJPG_1024)->Unit(benchmark::kMillisecond);

// Arguments: 0 PNG / 1 JPEG, premultiply, non-power-of-two support, down_scale.
void BM_TextureFromFile(benchmark::State& state) {
    // range(0) picks the file: 0 the 1024 PNG, 1 the JPEG, 2 the 1000 x 700 PNG.
    const bool jpeg = state.range(0) == 1;
    const bool npot_file = state.range(0) == 2;
    KX::GLCallsScope scope(CountingTable());
    // The global is saved here and restored after the loop, so later benchmarks see the setting
    // they started with.
    const int saved_npot = KX::RAL::g_supports_non_pot_textures;
    KX::RAL::g_supports_non_pot_textures = state.range(2) ? 1 : 0;
    KX::RAL::g_supports_non_pot_repeat = state.range(2) ? 1 : 0;
    const Files& f = TheFiles();
    const std::vector<unsigned char>& file = jpeg ? f.jpg : (npot_file ? f.png_npot : f.png);
    for (auto _ : state) {
        // A fresh Texture2D each iteration puts its construction and destruction inside the
        // timing.
        KX::Texture2D texture(0);
        texture.premultiply = state.range(1) != 0;
        texture.down_scale = static_cast<u32>(state.range(3));
        benchmark::DoNotOptimize(texture.CreateFromMemory(file.data(), static_cast<u32>(file.size()), jpeg));
    }
    KX::RAL::g_supports_non_pot_textures = saved_npot;
}
BENCHMARK(BM_TextureFromFile)
    ->ArgNames({"file", "premul", "npot", "down"})
    ->Args({0, 0, 1, 1})   // PNG 1024, as is
    ->Args({0, 1, 1, 1})   // PNG 1024, premultiplied
    ->Args({0, 0, 1, 2})   // PNG 1024, reduced to 512
    ->Args({1, 0, 1, 1})   // JPEG 1024
    ->Args({2, 0, 0, 1})   // PNG 1000 x 700 padded to 1024 x 1024
    ->Unit(benchmark::kMillisecond);

void BM_BoxAverage_1024_to_512(benchmark::State& state) {
    // The source picture is built once, outside the timed loop.
    const std::vector<u32> art = Artwork(1024, 1024);
    std::vector<u32> out(512 * 512);
    for (auto _ : state) {
        // The scaler is constructed anew on each iteration, so its setup cost is part of the
        // timing.
        KX::ImageScaler_BoxAvg scaler;
        u32* target = out.data();
        u32 w = 512, h = 512;
        scaler.Process(target, w, h, art.data(), 1024, 1024);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_BoxAverage_1024_to_512)->Unit(benchmark::kMillisecond);

}  // namespace
