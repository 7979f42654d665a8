// Fixtures of the audio tests: generated tones as WAVE and Ogg Vorbis file
// images, a resource folder holding them, and the read-back of what OpenAL
// Soft's wave-file backend wrote.
//
// Every test program that includes this header plays into a private wave
// file: the backend is chosen before the audio library is first used
// (OpenAL Soft reads its configuration once per process), so the whole
// program runs on it, whatever ALSOFT_DRIVERS says. CaptureFile() is
// rewritten each time a device is opened and complete once it is closed.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/audio/audio_resources.h"
#include "engine/foundation/files.h"
#include "engine/resources/render_resources.h"
#include "engine/resources/resource_parser.h"
#include "engine/resources/resources.h"
#include "tests/support/ogg_encoder.h"
#include "tests/support/temp_home.h"

namespace KXTest {

constexpr int kCaptureRate = 44100;

// Points OpenAL Soft at a wave-file device writing CaptureFile().
class WaveBackend {
public:
    static WaveBackend& Instance() {
        static WaveBackend instance;
        return instance;
    }
    const std::string& CaptureFile() const { return capture; }

private:
    WaveBackend() {
        const char* tmp = std::getenv("TMPDIR");
        const std::string base = std::string(tmp && *tmp ? tmp : "/tmp") + "/zubrik-audio-" +
                                 std::to_string(static_cast<long>(getpid()));
        capture = base + ".wav";
        config = base + ".conf";
        std::FILE* f = std::fopen(config.c_str(), "w");
        if (f) {
            std::fprintf(f, "[general]\ndrivers=wave\nfrequency=%d\nchannels=stereo\nsample-type=int16\ndither=false\n"
                            "[wave]\nfile=%s\n", kCaptureRate, capture.c_str());
            std::fclose(f);
        }
        setenv("ALSOFT_CONF", config.c_str(), 1);
        unsetenv("ALSOFT_DRIVERS");
    }
    ~WaveBackend() {
        std::remove(capture.c_str());
        std::remove(config.c_str());
    }
    std::string capture;
    std::string config;
};

// Chooses the backend before main (and so before any audio call).
inline const bool wave_backend_ready = (WaveBackend::Instance(), true);

// `seconds` of a sine of `frequency` Hz at `amplitude` (0..1 of full scale),
// 16-bit, `channels` interleaved channels.
inline std::vector<int16_t> Tone(double frequency, int rate, double seconds, double amplitude,
                                 int channels = 1) {
    const size_t frames = static_cast<size_t>(seconds * rate);
    std::vector<int16_t> out(frames * channels);
    for (size_t i = 0; i < frames; ++i) {
        const double v = amplitude * 32767.0 * std::sin(2.0 * M_PI * frequency * double(i) / rate);
        for (int c = 0; c < channels; ++c)
            out[i * channels + c] = static_cast<int16_t>(std::lround(v));
    }
    return out;
}

// `seconds` of white noise at `amplitude`, mono, from a fixed sequence.
inline std::vector<int16_t> Noise(int rate, double seconds, double amplitude) {
    std::vector<int16_t> out(static_cast<size_t>(seconds * rate));
    uint32_t state = 12345;
    for (int16_t& v : out) {
        state = state * 1664525u + 1013904223u;
        v = static_cast<int16_t>(amplitude * static_cast<int16_t>(state >> 16));
    }
    return out;
}

inline void Put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline void Put16(std::string& s, uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}

// A plain PCM RIFF WAVE image of 16-bit samples.
inline std::string MakeWave(const std::vector<int16_t>& samples, int rate, int channels) {
    std::string data(reinterpret_cast<const char*>(samples.data()), samples.size() * 2);
    std::string w = "RIFF";
    Put32(w, static_cast<uint32_t>(36 + data.size()));
    w += "WAVEfmt ";
    Put32(w, 16);
    Put16(w, 1);
    Put16(w, channels);
    Put32(w, rate);
    Put32(w, rate * channels * 2);
    Put16(w, channels * 2);
    Put16(w, 16);
    w += "data";
    Put32(w, static_cast<uint32_t>(data.size()));
    return w + data;
}

// An Ogg Vorbis image of 16-bit interleaved samples.
inline std::string MakeOgg(const std::vector<int16_t>& samples, int rate, int channels) {
    return EncodeOgg(rate, channels, 0.4f, samples.size() / channels,
                     [&](size_t first, size_t count, float** out) {
                         for (size_t i = 0; i < count; ++i)
                             for (int c = 0; c < channels; ++c)
                                 out[c][i] = samples[(first + i) * channels + c] / 32768.0f;
                     });
}

// What the wave backend wrote: 16-bit interleaved samples.
struct Capture {
    int rate = 0;
    int channels = 0;
    std::vector<int16_t> samples;

    size_t Frames() const { return channels ? samples.size() / channels : 0; }
    // Channel 0 of frame i.
    int Left(size_t i) const { return samples[i * channels]; }
    // First frame whose left sample exceeds `threshold` in magnitude, or
    // Frames().
    size_t FirstLoud(int threshold, size_t from = 0) const {
        for (size_t i = from; i < Frames(); ++i)
            if (std::abs(Left(i)) > threshold)
                return i;
        return Frames();
    }
    // Last loud frame + 1.
    size_t EndOfLoud(int threshold) const {
        for (size_t i = Frames(); i > 0; --i)
            if (std::abs(Left(i - 1)) > threshold)
                return i;
        return 0;
    }
    int Peak(size_t from, size_t to) const {
        int peak = 0;
        for (size_t i = from; i < to && i < Frames(); ++i)
            peak = std::max(peak, std::abs(Left(i)));
        return peak;
    }
    double Rms(size_t from, size_t to) const {
        double sum = 0;
        size_t n = 0;
        for (size_t i = from; i < to && i < Frames(); ++i, ++n)
            sum += double(Left(i)) * Left(i);
        return n ? std::sqrt(sum / n) : 0.0;
    }
    // Frequency from the rising zero crossings of channel 0.
    double Frequency(size_t from, size_t to) const {
        size_t first = 0, last = 0, crossings = 0;
        for (size_t i = from + 1; i < to && i < Frames(); ++i)
            if (Left(i - 1) < 0 && Left(i) >= 0) {
                if (crossings == 0)
                    first = i;
                last = i;
                ++crossings;
            }
        if (crossings < 2)
            return 0.0;
        return double(crossings - 1) * rate / double(last - first);
    }
};

// Reads the backend's file (PCM or extensible PCM, 16-bit).
inline bool ReadCapture(const std::string& path, Capture& out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    std::string bytes;
    char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.append(chunk, n);
    std::fclose(f);
    auto u32 = [&](size_t at) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    auto u16 = [&](size_t at) {
        return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at]) |
                                     (static_cast<unsigned char>(bytes[at + 1]) << 8));
    };
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return false;
    size_t at = 12;
    int bits = 0;
    while (at + 8 <= bytes.size()) {
        const std::string tag = bytes.substr(at, 4);
        size_t size = u32(at + 4);
        if (tag == "fmt ") {
            out.channels = static_cast<int>(u16(at + 10));
            out.rate = static_cast<int>(u32(at + 12));
            bits = static_cast<int>(u16(at + 22));
        } else if (tag == "data") {
            size = std::min(size, bytes.size() - at - 8);
            out.samples.resize(size / 2);
            std::memcpy(out.samples.data(), bytes.data() + at + 8, out.samples.size() * 2);
            return bits == 16 && out.channels > 0;
        }
        at += 8 + size + (size & 1);
    }
    return false;
}

// A private resource folder with a registry that knows the audio types.
class AudioFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        registry.SetResourceFolder(home.Path().c_str());
        KX::RegisterAudioResources(registry);
        KX::RegisterMusicResources(registry);
    }
    void Write(const std::string& name, const std::string& content) {
        const std::string path = home.Path() + "/" + name;
        KX::MakePathForFile(KX::TString(path.c_str()));
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr) << path;
        std::fwrite(content.data(), 1, content.size(), f);
        std::fclose(f);
    }
    // Reads a "res.xml" text into the registry.
    void Describe(const std::string& xml) {
        KX::ResourceParser parser(registry, 1024, 768);
        ASSERT_TRUE(parser.Process(xml.c_str()));
    }

    TempHome home;
    KX::Resources registry;
};

}  // namespace KXTest
