// The rendered songs: each decodes as stereo Ogg Vorbis at 44100 Hz, holds
// music at a sensible level for its whole length (no silent stretch, no
// clipping), and a looping song's last sample runs into its first without a
// jump, so the game's loop has no click.
#include <gtest/gtest.h>

#include <vorbis/vorbisfile.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

const std::string kBuiltRes = ZUBRIK_BUILT_RES;

struct Decoded {
    int channels = 0;
    long rate = 0;
    std::vector<float> samples;  // interleaved
};

bool Decode(const std::string& path, Decoded& out) {
    OggVorbis_File file;
    if (ov_fopen(path.c_str(), &file) != 0)
        return false;
    const vorbis_info* info = ov_info(&file, -1);
    out.channels = info->channels;
    out.rate = info->rate;
    int section = 0;
    for (;;) {
        float** pcm = nullptr;
        const long n = ov_read_float(&file, &pcm, 4096, &section);
        if (n <= 0)
            break;
        for (long i = 0; i < n; ++i)
            for (int c = 0; c < out.channels; ++c)
                out.samples.push_back(pcm[c][i]);
    }
    ov_clear(&file);
    return true;
}

float Rms(const std::vector<float>& s, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += static_cast<double>(s[i]) * s[i];
    return to > from ? static_cast<float>(std::sqrt(sum / (to - from))) : 0.0f;
}

TEST(Music, SongsDecodeAndSoundThroughout) {
    const struct {
        const char* name;
        double min_seconds, max_seconds;
        bool loops;
    } songs[] = {
        {"music_title", 40, 150, true},
        {"music_ingame", 40, 150, true},
        {"jingle_won", 2, 12, false},
        {"jingle_gameover", 2, 12, false},
    };
    for (const auto& song : songs) {
        Decoded d;
        ASSERT_TRUE(Decode(kBuiltRes + "/music/" + song.name + ".ogg", d)) << song.name;
        ASSERT_EQ(d.channels, 2) << song.name;
        ASSERT_EQ(d.rate, 44100) << song.name;
        const size_t frames = d.samples.size() / 2;
        const double seconds = static_cast<double>(frames) / d.rate;
        EXPECT_GE(seconds, song.min_seconds) << song.name;
        EXPECT_LE(seconds, song.max_seconds) << song.name;
        float peak = 0;
        for (float s : d.samples)
            peak = std::max(peak, std::fabs(s));
        EXPECT_GT(peak, 0.5f) << song.name;
        EXPECT_LT(peak, 1.0f) << song.name << " clips";
        // No silent second while the music plays (the jingles' fading tails
        // are left out).
        const size_t second = 2 * static_cast<size_t>(d.rate);
        const size_t checked = song.loops ? d.samples.size() : d.samples.size() - 2 * second;
        for (size_t at = 0; at + second <= checked; at += second)
            EXPECT_GT(Rms(d.samples, at, at + second), 0.02f) << song.name << " is silent at " << at / second << " s";
        if (song.loops) {
            // The jump from the last frame to the first is no bigger than the
            // biggest step between neighbouring frames inside the song.
            float largest = 0;
            for (size_t i = 2; i < d.samples.size(); ++i)
                largest = std::max(largest, std::fabs(d.samples[i] - d.samples[i - 2]));
            for (int c = 0; c < 2; ++c)
                EXPECT_LE(std::fabs(d.samples[c] - d.samples[d.samples.size() - 2 + c]), largest) << song.name;
            // And the sound level does not drop at the seam.
            const size_t tenth = 2 * static_cast<size_t>(d.rate / 10);
            EXPECT_GT(Rms(d.samples, 0, tenth), 0.02f) << song.name;
            EXPECT_GT(Rms(d.samples, d.samples.size() - tenth, d.samples.size()), 0.02f) << song.name;
        }
    }
}

}  // namespace
