// zubrik-gen-sounds: synthesises the game's sound effects into RES_DIR/sfx/.
//
// Usage: zubrik-gen-sounds RES_DIR
//
// Each effect below is a short recipe of oscillators, noise, envelopes and
// filters, written as the sound it names: the ball's clink on a brick, the
// clank on a hard brick, the soft thump on the paddle, the laser's buzz, an
// explosion, a laugh. The two laser sounds loop: their length holds a whole
// number of periods of every partial, so the loop has no seam. Every effect
// fades in and out over a few milliseconds (no click) and is normalised to
// a peak fitting its role. Files are 16-bit mono WAVE at 44100 Hz.
//
// On success the tool prints one line per effect: length, peak and RMS level.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tools/gen_sounds/synth.h"

namespace {

using namespace ZubrikTools;
constexpr float kPi = 3.14159265358979f;

float Time(size_t i) {
    return static_cast<float>(i) / kSampleRate;
}

// A struck bright object: a few partials, each with its own decay.
Sound Strike(float seconds, const std::vector<float>& partials, const std::vector<float>& decays, float attack) {
    Sound s(seconds);
    for (size_t p = 0; p < partials.size(); ++p) {
        Phase ph;
        for (size_t i = 0; i < s.Length(); ++i)
            s[i] += Sine(ph.Advance(partials[p])) * AttackDecay(Time(i), attack, decays[p]) / (1.0f + p * 0.6f);
    }
    return s;
}

// A short noise burst through a band-pass: the contact click of a hit.
Sound Click(float seconds, float frequency, float q, uint32_t seed) {
    Sound s(seconds);
    Noise noise(seed);
    Biquad band = Biquad::BandPass(frequency, q);
    for (size_t i = 0; i < s.Length(); ++i)
        s[i] = band.Process(noise.Next()) * AttackDecay(Time(i), 0.0005f, 0.008f);
    return s;
}

// A tone gliding exponentially from f0 to f1 over the sound, with a shape.
Sound Glide(float seconds, float f0, float f1, float attack, float decay,
            const std::function<float(float, float)>& wave) {
    Sound s(seconds);
    Phase ph;
    for (size_t i = 0; i < s.Length(); ++i) {
        const float t = Time(i) / seconds;
        const float f = f0 * std::pow(f1 / f0, t);
        s[i] = wave(ph.Advance(f), f) * AttackDecay(Time(i), attack, decay);
    }
    return s;
}

Sound BallBrick() {
    // A glassy clink: two bright inharmonic partials and a click.
    Sound s = Strike(0.18f, {1568.0f, 2350.0f, 3920.0f}, {0.045f, 0.03f, 0.015f}, 0.001f);
    s.Mix(Click(0.03f, 3500.0f, 1.5f, 11), 0.0f, 0.6f);
    return s;
}

Sound BallBrickExtra() {
    // The clink, then a rising sparkle: an extra is falling.
    Sound s(0.55f);
    s.Mix(BallBrick(), 0.0f, 0.8f);
    const float notes[] = {1046.5f, 1318.5f, 1568.0f, 2093.0f};
    for (int n = 0; n < 4; ++n)
        s.Mix(Strike(0.25f, {notes[n], notes[n] * 2.0f}, {0.09f, 0.05f}, 0.002f), 0.06f + 0.07f * n, 0.55f);
    return s;
}

Sound BallSolid() {
    // A metallic clank on a hard brick: inharmonic partials that ring.
    Sound s = Strike(0.45f, {523.0f, 1371.0f, 2212.0f, 3107.0f, 4460.0f}, {0.16f, 0.12f, 0.08f, 0.05f, 0.03f}, 0.001f);
    s.Mix(Click(0.03f, 2500.0f, 1.0f, 12), 0.0f, 0.8f);
    return s;
}

Sound BallPlayer() {
    // The paddle's soft thump: a low tone that drops a little, plus a tap.
    Sound s = Glide(0.16f, 330.0f, 250.0f, 0.002f, 0.05f, [](float p, float) { return Sine(p); });
    s.Mix(Glide(0.1f, 660.0f, 500.0f, 0.001f, 0.02f, [](float p, float) { return Triangle(p); }), 0.0f, 0.35f);
    s.Mix(Click(0.02f, 1800.0f, 1.2f, 13), 0.0f, 0.4f);
    return s;
}

Sound BallPlayerGlue() {
    // A sticky splat: low-passed noise that wobbles down, with a squelch tone.
    Sound s(0.3f);
    Noise noise(21);
    Phase wobble, tone;
    Biquad lp = Biquad::LowPass(900.0f, 2.0f);
    for (size_t i = 0; i < s.Length(); ++i) {
        const float t = Time(i);
        const float f = 420.0f * std::exp(-t * 5.0f) * (1.0f + 0.15f * Sine(wobble.Advance(28.0f)));
        s[i] = lp.Process(noise.Next()) * 0.8f * AttackDecay(t, 0.004f, 0.06f) +
               Sine(tone.Advance(f)) * AttackDecay(t, 0.01f, 0.08f);
    }
    return s;
}

Sound BallEnemy() {
    // A hit on the opponent's side: a hollow square-wave bonk that drops.
    Sound s = Glide(0.22f, 440.0f, 180.0f, 0.002f, 0.07f, [](float p, float f) { return Square(p, f) * 0.6f; });
    s.Mix(Click(0.02f, 1200.0f, 1.0f, 14), 0.0f, 0.5f);
    return s;
}

Sound Explode() {
    // A brick burnt through: a noise burst whose low-pass closes, over a thump.
    Sound s(0.9f);
    Noise noise(31);
    Biquad lp = Biquad::LowPass(6000.0f, 0.8f);
    Phase thump;
    for (size_t i = 0; i < s.Length(); ++i) {
        const float t = Time(i);
        if (i % 64 == 0)
            lp.Retune(Biquad::LowPass(200.0f + 6000.0f * std::exp(-t * 7.0f), 0.8f));
        s[i] = lp.Process(noise.Next()) * AttackDecay(t, 0.002f, 0.18f) +
               Sine(thump.Advance(90.0f * std::exp(-t * 4.0f) + 40.0f)) * AttackDecay(t, 0.003f, 0.12f) * 0.9f;
    }
    return s;
}

Sound Die() {
    // The ball is lost: a sad falling "wah-wah" over a crumbling noise tail.
    Sound s(1.6f);
    Phase ph, vib;
    Noise noise(41);
    Biquad lp = Biquad::LowPass(1200.0f, 0.7f);
    for (size_t i = 0; i < s.Length(); ++i) {
        const float t = Time(i);
        const float f = 520.0f * std::pow(0.35f, t / 1.3f) * (1.0f + 0.03f * Sine(vib.Advance(7.0f)));
        const float wah = 0.55f + 0.45f * std::sin(2 * kPi * 2.4f * t);
        s[i] = Saw(ph.Advance(f), f) * 0.6f * wah * AttackDecay(t, 0.01f, 0.7f) +
               lp.Process(noise.Next()) * 0.5f * AttackDecay(t - 0.05f, 0.02f, 0.35f);
    }
    return s;
}

Sound Appear() {
    // A brick arrives from the opponent: a rising whoosh that lands on a chime.
    Sound s(0.6f);
    Noise noise(51);
    Biquad bp = Biquad::BandPass(800.0f, 2.0f);
    for (size_t i = 0; i < s.Length(); ++i) {
        const float t = Time(i);
        if (i % 64 == 0)
            bp.Retune(Biquad::BandPass(300.0f + 5000.0f * std::min(1.0f, t / 0.3f), 2.0f));
        const float env = t < 0.3f ? t / 0.3f : std::exp(-(t - 0.3f) / 0.05f);
        s[i] = bp.Process(noise.Next()) * env;
    }
    s.Mix(Strike(0.3f, {1760.0f, 2637.0f}, {0.1f, 0.06f}, 0.002f), 0.28f, 0.5f);
    return s;
}

Sound PlayerGrow() {
    // The paddle stretches: a rising "bwoop" with a fast vibrato.
    return Glide(0.5f, 180.0f, 720.0f, 0.01f, 0.3f, [](float p, float f) {
        return Square(p, f) * 0.45f + Sine(p) * 0.4f;
    });
}

// A looping buzz of `seconds`: every partial is rounded to a whole number of
// cycles in the loop, so the end joins the start seamlessly.
Sound LaserLoop(float seconds, float base, const std::vector<float>& ratios, float noise_amount,
                float noise_centre, uint32_t seed) {
    Sound s(seconds);
    const float n = static_cast<float>(s.Length());
    for (size_t r = 0; r < ratios.size(); ++r) {
        const float cycles = std::round(base * ratios[r] * n / kSampleRate);
        for (size_t i = 0; i < s.Length(); ++i) {
            const float phase = cycles * static_cast<float>(i) / n;
            s[i] += std::sin(2 * kPi * (phase - std::floor(phase))) / (1.0f + r);
        }
    }
    // Periodic noise: one noise buffer made periodic by cross-fading its ends.
    Noise noise(seed);
    Biquad bp = Biquad::BandPass(noise_centre, 1.5f);
    std::vector<float> grain(s.Length() + s.Length() / 4);
    for (float& g : grain)
        g = bp.Process(noise.Next());
    const size_t overlap = s.Length() / 4;
    for (size_t i = 0; i < s.Length(); ++i) {
        float g = grain[i];
        if (i < overlap) {
            const float t = static_cast<float>(i) / overlap;
            g = grain[i] * t + grain[i + s.Length()] * (1 - t);
        }
        s[i] += g * noise_amount;
    }
    return s;
}

Sound LaserOn() {
    // The beam firing into the open: a bright electric hum.
    return LaserLoop(0.5f, 220.0f, {1.0f, 2.0f, 3.0f, 4.02f, 6.0f, 8.0f}, 0.6f, 3000.0f, 61);
}

Sound LaserSolid() {
    // The beam grinding on a hard brick: lower, rougher, with sizzle.
    return LaserLoop(0.5f, 110.0f, {1.0f, 1.5f, 2.0f, 3.0f, 4.5f, 7.0f}, 1.4f, 5000.0f, 62);
}

Sound LevelExit() {
    // The level is won: a quick major arpeggio climbing to a bright chord.
    Sound s(1.8f);
    const float notes[] = {523.25f, 659.25f, 783.99f, 1046.5f, 1318.5f};
    for (int n = 0; n < 5; ++n) {
        const float f = notes[n];
        Sound tone = Glide(n == 4 ? 1.5f : 0.5f, f, f, 0.005f, n == 4 ? 0.5f : 0.2f,
                           [](float p, float fr) { return Square(p, fr) * 0.3f + Sine(p) * 0.6f; });
        s.Mix(tone, 0.09f * n, 0.45f);
    }
    s.Mix(Strike(1.3f, {2093.0f, 2637.0f, 3136.0f}, {0.4f, 0.3f, 0.25f}, 0.003f), 0.36f, 0.35f);
    return s;
}

Sound EvilLaugh() {
    // "Mwa-ha-ha-ha": a voiced buzz through the formants of an open "a",
    // syllables falling in pitch, each starting with a breathy "h", and an
    // echo like a big hall.
    Sound s(2.4f);
    Noise noise(71);
    Biquad f1 = Biquad::BandPass(750.0f, 6.0f), f2 = Biquad::BandPass(1150.0f, 8.0f),
           f3 = Biquad::BandPass(2600.0f, 10.0f);
    Biquad breath = Biquad::BandPass(1500.0f, 1.0f);
    Phase glottis, vib;
    const float starts[] = {0.0f, 0.32f, 0.56f, 0.80f, 1.04f};
    const float pitches[] = {150.0f, 175.0f, 160.0f, 145.0f, 128.0f};
    const float lengths[] = {0.28f, 0.2f, 0.2f, 0.2f, 0.34f};
    for (size_t i = 0; i < s.Length(); ++i) {
        const float t = Time(i);
        float voice = 0, h = 0, pitch = pitches[0];
        for (int k = 0; k < 5; ++k) {
            const float local = t - starts[k];
            if (local < 0 || local > lengths[k] + 0.05f)
                continue;
            pitch = pitches[k] * (1.0f - 0.25f * local / lengths[k]);
            const float body = local < 0.04f ? 0.0f : std::min(1.0f, (local - 0.04f) / 0.02f);
            const float tail = local > lengths[k] ? std::max(0.0f, 1.0f - (local - lengths[k]) / 0.05f) : 1.0f;
            voice = body * tail;
            h = local < 0.05f ? std::sin(kPi * local / 0.05f) : 0.0f;
        }
        const float f = pitch * (1.0f + 0.02f * Sine(vib.Advance(6.0f)));
        const float buzz = Saw(glottis.Advance(f), f) * voice;
        const float n = noise.Next();
        s[i] = f1.Process(buzz) * 1.0f + f2.Process(buzz) * 0.7f + f3.Process(buzz) * 0.35f +
               breath.Process(n) * h * 0.6f;
    }
    s.Echo(0.19f, 0.35f, 4);
    return s;
}

Sound MenuFocus() {
    // A soft, short blip when a button gets the focus.
    return Strike(0.09f, {1318.5f, 2637.0f}, {0.025f, 0.012f}, 0.002f);
}

Sound MenuClick() {
    // A crisp two-step "tick-tock" upwards: a button was pressed.
    Sound s(0.16f);
    s.Mix(Strike(0.08f, {880.0f, 1760.0f}, {0.02f, 0.01f}, 0.001f), 0.0f, 0.8f);
    s.Mix(Strike(0.1f, {1318.5f, 2637.0f}, {0.03f, 0.015f}, 0.001f), 0.045f, 0.9f);
    s.Mix(Click(0.02f, 4000.0f, 1.0f, 81), 0.0f, 0.5f);
    return s;
}

Sound MenuBack() {
    // The same two steps downwards: going back.
    Sound s(0.18f);
    s.Mix(Strike(0.08f, {1318.5f, 2637.0f}, {0.02f, 0.01f}, 0.001f), 0.0f, 0.8f);
    s.Mix(Strike(0.12f, {880.0f, 1760.0f}, {0.035f, 0.015f}, 0.001f), 0.05f, 0.9f);
    return s;
}

struct Effect {
    const char* name;
    Sound (*make)();
    float peak;  // loudness of the effect relative to full scale
    bool loop;
};

const Effect kEffects[] = {
    {"ballbrick", BallBrick, 0.6f, false},       {"ballbrickextra", BallBrickExtra, 0.65f, false},
    {"ballsolid", BallSolid, 0.6f, false},       {"ballplayer", BallPlayer, 0.7f, false},
    {"ballplayerglue", BallPlayerGlue, 0.7f, false}, {"ballenemy", BallEnemy, 0.6f, false},
    {"explode", Explode, 0.85f, false},          {"die", Die, 0.85f, false},
    {"appear", Appear, 0.6f, false},             {"playergrow", PlayerGrow, 0.45f, false},
    {"laseron", LaserOn, 0.35f, true},           {"lasersolid", LaserSolid, 0.4f, true},
    {"levelexit", LevelExit, 0.75f, false},      {"evillaugh", EvilLaugh, 0.85f, false},
    {"menu_focus", MenuFocus, 0.4f, false},      {"menu_click", MenuClick, 0.55f, false},
    {"menu_back", MenuBack, 0.55f, false},
};

float Rms(const Sound& s) {
    double sum = 0;
    for (size_t i = 0; i < s.Length(); ++i)
        sum += static_cast<double>(s[i]) * s[i];
    return s.Length() ? static_cast<float>(std::sqrt(sum / s.Length())) : 0.0f;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zubrik-gen-sounds RES_DIR\n");
        return 1;
    }
    const std::filesystem::path dir = std::filesystem::path(argv[1]) / "sfx";
    std::filesystem::create_directories(dir);
    for (const Effect& e : kEffects) {
        Sound s = e.make();
        if (!e.loop)
            s.Fade(0.002f, 0.01f);
        s.Normalise(e.peak);
        const std::string path = (dir / (std::string(e.name) + ".wav")).string();
        if (!s.WriteWav(path)) {
            std::fprintf(stderr, "zubrik-gen-sounds: cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%-16s %5.2f s  peak %5.1f dBFS  rms %5.1f dBFS%s\n", e.name, s.Seconds(),
                    20 * std::log10(s.Peak()), 20 * std::log10(Rms(s)), e.loop ? "  loop" : "");
    }
    return 0;
}
