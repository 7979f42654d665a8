// Music: decoding a three-minute Ogg Vorbis song through the streaming path
// (one 64 KiB buffer fill per iteration, as the game's frame loop does when
// a buffer has played out). The counter "cpu_pct" is the share of one core
// the decoding takes while the song plays (target: at most 2 %), from the
// thread's processor time, so a busy machine does not inflate it. Audio runs
// on OpenAL Soft's null device.
#include <benchmark/benchmark.h>

#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/audio/song.h"
#include "engine/audio/sound_manager.h"
#include "engine/resources/resources.h"
#include "tests/support/ogg_encoder.h"

namespace {

// Writes a 180 s stereo 44.1 kHz song (a slow chord with some noise, so the
// encoder has real work) to `path`.
bool WriteSong(const std::string& path) {
    const int rate = 44100, seconds = 180;
    unsigned noise = 1;
    const std::string image = KXTest::EncodeOgg(
        rate, 2, 0.5f, size_t(rate) * seconds, [&](size_t first, size_t count, float** out) {
            for (size_t i = 0; i < count; ++i) {
                const double t = double(first + i) / rate;
                noise = noise * 1664525u + 1013904223u;
                const double v = 0.2 * std::sin(2 * M_PI * 220 * t) + 0.15 * std::sin(2 * M_PI * 277.2 * t) +
                                 0.1 * std::sin(2 * M_PI * 329.6 * t) + 0.02 * ((noise >> 16) / 32768.0 - 1.0);
                out[0][i] = static_cast<float>(v);
                out[1][i] = static_cast<float>(v * 0.9);
            }
        });
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool written = std::fwrite(image.data(), 1, image.size(), f) == image.size();
    return std::fclose(f) == 0 && written && !image.empty();
}

// Processor time of the calling thread, seconds.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec * 1e-9;
}

void BM_MusicStreamDecode(benchmark::State& state) {
    setenv("ALSOFT_DRIVERS", "null", 1);
    const char* tmp = std::getenv("TMPDIR");
    const std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/zubrik-bench-song.ogg";
    if (!WriteSong(path)) {
        state.SkipWithError("cannot write the song");
        return;
    }
    KX::Resources registry;
    KX::SoundManager device(&registry);
    if (!device.Init()) {
        state.SkipWithError("no audio device");
        return;
    }
    KX::Song_Ogg song(1);
    song.file_name = path.c_str();
    if (!song.Create()) {
        state.SkipWithError("song not created");
        return;
    }
    const unsigned buffer = song.buffers[0];
    double music_seconds = 0;
    double cpu_seconds = 0;
    const double bytes_per_second = 44100.0 * 2 * 2;
    for (auto _ : state) {
        const double t0 = ThreadSeconds();
        // The source plays nothing here, so the buffer can be refilled freely;
        // the song loops, so the stream never runs dry.
        song.Stream(buffer);
        cpu_seconds += ThreadSeconds() - t0;
        // A fill stops with fewer than 8192 bytes free: 57344 to 65536 bytes.
        music_seconds += 61440.0 / bytes_per_second;
    }
    state.counters["cpu_pct"] = music_seconds > 0 ? 100.0 * cpu_seconds / music_seconds : 0.0;
    song.Delete();
    device.UnInit();
    std::remove(path.c_str());
}
BENCHMARK(BM_MusicStreamDecode)->Unit(benchmark::kMicrosecond);

}  // namespace
