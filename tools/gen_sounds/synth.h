// The building blocks of the sound generators: a mono sample buffer at
// 44100 Hz with oscillators, envelopes, noise, filters and a small echo, and
// a writer for 16-bit PCM WAVE files. Everything is plain arithmetic with a
// fixed noise seed, so the same calls give the same samples on every run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ZubrikTools {

constexpr int kSampleRate = 44100;

// A deterministic noise source (xorshift), uniform in [-1, 1].
class Noise {
public:
    explicit Noise(uint32_t seed) : state(seed ? seed : 1u) {}
    float Next();

private:
    uint32_t state;
};

// Second-order filter (the usual "cookbook" biquads).
class Biquad {
public:
    static Biquad LowPass(float frequency, float q);
    static Biquad HighPass(float frequency, float q);
    static Biquad BandPass(float frequency, float q);
    float Process(float x);
    // Takes the coefficients of `other` and keeps this filter's state, so a
    // sweep can retune it without a click.
    void Retune(const Biquad& other);

private:
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

// A phase accumulator; Advance(f) moves it by one sample at frequency f (Hz)
// and returns the phase in [0, 1) before the step.
class Phase {
public:
    float Advance(float frequency);

private:
    double phase = 0;
};

float Sine(float phase);      // phase in [0, 1)
float Triangle(float phase);
// Band-limited square and saw (a few odd / all harmonics below 16 kHz).
float Square(float phase, float frequency);
float Saw(float phase, float frequency);

// Attack-decay envelope at time t (seconds): a linear rise over `attack`,
// then an exponential fall with time constant `decay`.
float AttackDecay(float t, float attack, float decay);

class Sound {
public:
    explicit Sound(float seconds) : samples(static_cast<size_t>(seconds * kSampleRate), 0.0f) {}

    size_t Length() const { return samples.size(); }
    float Seconds() const { return static_cast<float>(samples.size()) / kSampleRate; }
    float& operator[](size_t i) { return samples[i]; }
    float operator[](size_t i) const { return samples[i]; }

    // Adds `other` scaled by `gain`, starting `at` seconds in (cut at the end).
    void Mix(const Sound& other, float at, float gain);
    // Adds echoes: `taps` repeats `delay` seconds apart, each `feedback`
    // times the one before.
    void Echo(float delay, float feedback, int taps);
    // Scales to the peak `peak` (0..1).
    void Normalise(float peak);
    // Fades in over `in` and out over `out` seconds (no click at the ends).
    void Fade(float in, float out);

    // Writes a 16-bit mono PCM WAVE file with the "data" chunk right after
    // "fmt " (the layout the game's loader accepts). False on a write error.
    bool WriteWav(const std::string& path) const;

    float Peak() const;

private:
    std::vector<float> samples;
};

}  // namespace ZubrikTools
