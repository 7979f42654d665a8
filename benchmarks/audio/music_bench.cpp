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

#include <vorbis/vorbisenc.h>

#include "engine/audio/song.h"
#include "engine/audio/sound_manager.h"
#include "engine/resources/resources.h"

namespace {

// Writes a 180 s stereo 44.1 kHz song (a slow chord with some noise, so the
// encoder has real work) to `path`.
bool WriteSong(const std::string& path) {
    const int rate = 44100, seconds = 180;
    vorbis_info vi;
    vorbis_info_init(&vi);
    vorbis_encode_init_vbr(&vi, 2, rate, 0.5f);
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 7);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    ogg_page og;
    auto pages = [&](bool flush) {
        while (flush ? ogg_stream_flush(&os, &og) : ogg_stream_pageout(&os, &og)) {
            std::fwrite(og.header, 1, og.header_len, f);
            std::fwrite(og.body, 1, og.body_len, f);
        }
    };
    ogg_packet header, comments, code;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &code);
    pages(true);
    unsigned noise = 1;
    const long frames = long(rate) * seconds;
    for (long done = 0;;) {
        const long n = std::min<long>(4096, frames - done);
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            for (long i = 0; i < n; ++i) {
                const double t = double(done + i) / rate;
                noise = noise * 1664525u + 1013904223u;
                const double v = 0.2 * std::sin(2 * M_PI * 220 * t) + 0.15 * std::sin(2 * M_PI * 277.2 * t) +
                                 0.1 * std::sin(2 * M_PI * 329.6 * t) + 0.02 * ((noise >> 16) / 32768.0 - 1.0);
                buffer[0][i] = static_cast<float>(v);
                buffer[1][i] = static_cast<float>(v * 0.9);
            }
        }
        vorbis_analysis_wrote(&vd, static_cast<int>(n > 0 ? n : 0));
        done += n;
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                pages(false);
            }
        }
        if (n <= 0)
            break;
    }
    pages(true);
    std::fclose(f);
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return true;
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
