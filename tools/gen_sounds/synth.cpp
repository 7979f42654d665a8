/*
 * Implements the synthesis blocks declared in synth.h: a xorshift noise source, cookbook biquad
 * filters, a double-precision phase accumulator feeding sine, triangle and additive band-limited
 * square and saw shapes, an attack-decay envelope, and the sample buffer's mixing, echo, fade,
 * normalising and WAVE writing. Generators build a Sound, add sources into it, then fade,
 * normalise and write it, in that order, because WriteWav clamps any sample beyond [-1, 1].
 */
#include "tools/gen_sounds/synth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ZubrikTools {

namespace {

constexpr float kPi = 3.14159265358979f;

// Writes the low 16 bits little-endian, low byte first, as RIFF requires.
void Put16(std::vector<unsigned char>& out, uint32_t v) {
    out.push_back(static_cast<unsigned char>(v & 0xFF));
    out.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}

void Put32(std::vector<unsigned char>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

}  // namespace

// The shift triple is the xorshift step; a zero state would stay zero forever, which is why the
// constructor replaces a zero seed with 1.
float Noise::Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // The top 24 bits lie in [0, 2^24); dividing by 2^23 gives [0, 2), and subtracting 1 gives
    // [-1, 1).
    return static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
}

namespace {

struct Coefficients {
    float w, alpha, cosw;
};

// The frequency is capped at 0.45 x 44100 = 19845 Hz so that w stays below pi, where the cookbook
// formulas stop giving a usable filter.
Coefficients Prepare(float frequency, float q) {
    const float w = 2 * kPi * std::min(frequency, kSampleRate * 0.45f) / kSampleRate;
    return {w, std::sin(w) / (2 * q), std::cos(w)};
}

}  // namespace

// All three designs divide every coefficient by a0 = 1 + alpha, so Process needs no a0 term.
Biquad Biquad::LowPass(float frequency, float q) {
    const Coefficients c = Prepare(frequency, q);
    const float a0 = 1 + c.alpha;
    Biquad f;
    f.b0 = (1 - c.cosw) / 2 / a0;
    f.b1 = (1 - c.cosw) / a0;
    f.b2 = f.b0;
    f.a1 = -2 * c.cosw / a0;
    f.a2 = (1 - c.alpha) / a0;
    return f;
}

Biquad Biquad::HighPass(float frequency, float q) {
    const Coefficients c = Prepare(frequency, q);
    const float a0 = 1 + c.alpha;
    Biquad f;
    f.b0 = (1 + c.cosw) / 2 / a0;
    f.b1 = -(1 + c.cosw) / a0;
    f.b2 = f.b0;
    f.a1 = -2 * c.cosw / a0;
    f.a2 = (1 - c.alpha) / a0;
    return f;
}

Biquad Biquad::BandPass(float frequency, float q) {
    const Coefficients c = Prepare(frequency, q);
    const float a0 = 1 + c.alpha;
    Biquad f;
    f.b0 = c.alpha / a0;
    f.b1 = 0;
    f.b2 = -c.alpha / a0;
    f.a1 = -2 * c.cosw / a0;
    f.a2 = (1 - c.alpha) / a0;
    return f;
}

// Only coefficients are copied; the history x1, x2, y1, y2 carries on, so the output stays
// continuous.
void Biquad::Retune(const Biquad& other) {
    b0 = other.b0;
    b1 = other.b1;
    b2 = other.b2;
    a1 = other.a1;
    a2 = other.a2;
}

float Biquad::Process(float x) {
    // Direct form I: the new output uses the last two inputs and the last two outputs, which are
    // then shifted along.
    const float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
}

float Phase::Advance(float frequency) {
    const float now = static_cast<float>(phase);
    // A double accumulator keeps long sounds from drifting in pitch; subtracting the floor keeps
    // the phase in [0, 1).
    phase += static_cast<double>(frequency) / kSampleRate;
    phase -= std::floor(phase);
    return now;
}

float Sine(float phase) {
    return std::sin(2 * kPi * phase);
}

float Triangle(float phase) {
    // Maps phase 0 to 1, phase 0.5 to -1 and phase 1 back to 1.
    return 4 * std::fabs(phase - 0.5f) - 1;
}

float Square(float phase, float frequency) {
    float sum = 0;
    // Only odd harmonics below 16 kHz, at most 30 of them, are summed; at 440 Hz that is k = 1 to
    // 35, 18 terms. At 16 kHz or above no term qualifies, so the result is 0.
    for (int k = 1; k * frequency < 16000.0f && k < 60; k += 2)
        sum += std::sin(2 * kPi * k * phase) / k;
    return sum * 4 / kPi;
}

float Saw(float phase, float frequency) {
    float sum = 0;
    // The sum of sin(2 pi k phase) / k approaches pi (1/2 - phase), so scaling by 2/pi gives a
    // ramp falling from 1 to -1.
    for (int k = 1; k * frequency < 16000.0f && k < 60; ++k)
        sum += std::sin(2 * kPi * k * phase) / k;
    return sum * 2 / kPi;
}

float AttackDecay(float t, float attack, float decay) {
    if (t < 0)
        return 0;
    if (t < attack)
        return t / attack;
    // Example: attack 0.001 s and decay 0.045 s give 1 at t = 0.001 and about 0.37 at t = 0.046. A
    // negative t returns 0, so a part can start late.
    return std::exp(-(t - attack) / decay);
}

void Sound::Mix(const Sound& other, float at, float gain) {
    // The offset is truncated to a whole sample; samples of `other` past this sound's end are
    // dropped.
    const size_t start = static_cast<size_t>(at * kSampleRate);
    for (size_t i = 0; i < other.Length() && start + i < samples.size(); ++i)
        samples[start + i] += other[i] * gain;
}

void Sound::Echo(float delay, float feedback, int taps) {
    const size_t d = static_cast<size_t>(delay * kSampleRate);
    // Echoes read the dry copy, so repeats do not feed back into one another. Feedback 0.35 with 4
    // taps gives gains 0.35, 0.1225, about 0.043 and about 0.015.
    const std::vector<float> dry = samples;
    float g = feedback;
    for (int t = 1; t <= taps; ++t, g *= feedback)
        for (size_t i = 0; i + d * t < samples.size(); ++i)
            samples[i + d * t] += dry[i] * g;
}

float Sound::Peak() const {
    float peak = 0;
    for (float s : samples)
        peak = std::max(peak, std::fabs(s));
    return peak;
}

void Sound::Normalise(float peak) {
    const float p = Peak();
    // A silent sound is left as it is rather than divided by zero.
    if (p <= 0)
        return;
    for (float& s : samples)
        s *= peak / p;
}

void Sound::Fade(float in, float out) {
    const size_t n_in = static_cast<size_t>(in * kSampleRate), n_out = static_cast<size_t>(out * kSampleRate);
    for (size_t i = 0; i < n_in && i < samples.size(); ++i)
        samples[i] *= static_cast<float>(i) / n_in;
    for (size_t i = 0; i < n_out && i < samples.size(); ++i)
        samples[samples.size() - 1 - i] *= static_cast<float>(i) / n_out;
}

bool Sound::WriteWav(const std::string& path) const {
    // Two bytes per mono 16-bit sample; the RIFF size is this plus the 36 header bytes that follow
    // the RIFF size field.
    const uint32_t data_bytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<unsigned char> out;
    out.reserve(44 + data_bytes);
    for (char c : std::string("RIFF"))
        out.push_back(static_cast<unsigned char>(c));
    Put32(out, 36 + data_bytes);
    for (char c : std::string("WAVEfmt "))
        out.push_back(static_cast<unsigned char>(c));
    Put32(out, 16);
    Put16(out, 1);  // PCM
    Put16(out, 1);  // mono
    Put32(out, kSampleRate);
    // The byte rate is rate x 2 bytes, and the block align written next is 2 bytes per frame.
    Put32(out, kSampleRate * 2);
    Put16(out, 2);
    Put16(out, 16);
    for (char c : std::string("data"))
        out.push_back(static_cast<unsigned char>(c));
    Put32(out, data_bytes);
    for (float s : samples) {
        const float clamped = std::max(-1.0f, std::min(1.0f, s));
        // Scales to +/-32767 and keeps the low 16 bits of the two's-complement value, so -1
        // becomes 0x8001.
        Put16(out, static_cast<uint32_t>(static_cast<int32_t>(std::lround(clamped * 32767.0f))) & 0xFFFF);
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // The fclose result is checked as well, since buffered data can still fail to reach the file
    // when it is closed.
    return std::fclose(f) == 0 && ok;
}

}  // namespace ZubrikTools
