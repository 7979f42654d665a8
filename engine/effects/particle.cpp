/*
 * Implements the particle maths. Optimize condenses a ParticleConfiguration into flag bits and
 * derived values, and Preset fills a slot with the fixed values. Spawn places a particle on the
 * emitter and draws only the values flagged random, and Update blends each quantity from its start
 * value to its end value by the fraction of life left. Values come in min/max pairs: index 0 is
 * the fixed value, and a pair whose members differ by more than 0.01 is drawn per particle. Random
 * numbers come from ParticleRandom over the shared generator.
 */
#include "engine/effects/particle.h"

#include <cmath>
#include <cstring>

#include "engine/foundation/random.h"

namespace KX {

namespace {

// Spread of a min/max pair. For vectors it is the summed per-axis difference, so (0,1,0) against
// (0,1,0.02) gives 0.02 and counts as random.
float Diff(const float* v) { return std::fabs(v[0] - v[1]); }
float Diff(const Vector3D<float>* v) {
    return std::fabs(v[0].x - v[1].x) + std::fabs(v[0].y - v[1].y) + std::fabs(v[0].z - v[1].z);
}
float AbsSum(const Vector3D<float>& v) { return std::fabs(v.x) + std::fabs(v.y) + std::fabs(v.z); }

// Uniform between a and b; a pair given with a > b simply reverses the range.
float Between(float a, float b) { return a + ParticleRandom() * (b - a); }
Vector3D<float> Between(const Vector3D<float>& a, const Vector3D<float>& b) {
    return {Between(a.x, b.x), Between(a.y, b.y), Between(a.z, b.z)};
}
// Draws each RGBA channel separately between the two byte colours scaled to 0..1, so channel
// values 0 and 255 give any value in [0, 1).
void Between(float* out, const u8* a, const u8* b) {
    for (int i = 0; i < 4; ++i)
        out[i] = Between(a[i] / 255.0f, b[i] / 255.0f);
}

}  // namespace

// The constant sets the sign and exponent of a float in [1, 2), and the 23 random bits fill its
// mantissa; subtracting 1 maps the result to [0, 1). memcpy moves the bits into the float without
// breaking aliasing rules.
float ParticleRandom() {
    const u32 bits = 0x3F800000u | (BuiltInRandomGenerator.Rand() & 0x7FFFFFu);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f - 1.0f;
}

void ParticleConfiguration::Optimize() {
    // Directions become velocities here: direction (0,1,0) with speed 5 becomes (0,5,0). This
    // changes the stored values, so ParticleEffect::InitializeWith restores its saved copy before
    // every call.
    start_velocity[0] *= start_speed[0];
    start_velocity[1] *= start_speed[1];
    end_velocity[0] *= end_speed[0];
    end_velocity[1] *= end_speed[1];

    // Each flag is set or cleared explicitly, so no bit from an earlier state can stick.
    auto set = [this](u32 bit, bool on) {
        if (on)
            flags |= bit;
        else
            flags &= ~bit;
    };
    set(ParticleFlag_RandomStartColor, std::memcmp(start_color[0], start_color[1], 4) != 0);
    set(ParticleFlag_RandomEndColor, std::memcmp(end_color[0], end_color[1], 4) != 0);
    set(ParticleFlag_RandomStartAcceleration, Diff(start_acceleration) > 0.01f);
    set(ParticleFlag_RandomEndAcceleration, Diff(end_acceleration) > 0.01f);
    set(ParticleFlag_RandomStartVelocity, Diff(start_velocity) > 0.01f);
    set(ParticleFlag_RandomEndVelocity, Diff(end_velocity) > 0.01f);
    set(ParticleFlag_RandomStartSize, Diff(start_size) > 0.01f);
    set(ParticleFlag_RandomEndSize, Diff(end_size) > 0.01f);
    set(ParticleFlag_RandomStartRotation, Diff(start_rotation) > 0.01f);
    set(ParticleFlag_RandomEndRotation, Diff(end_rotation) > 0.01f);
    set(ParticleFlag_RandomAngle, Diff(initial_angle) > 0.01f);
    set(ParticleFlag_RandomLifeTime, Diff(life_time) > 0.01f);

    // The default white start and transparent-white end differ in alpha, so ColorChanges is set
    // and particles go from alpha 1 to 0 over their life.
    const bool colors_equal = std::memcmp(start_color[0], start_color[1], 4) == 0 &&
                              std::memcmp(start_color[0], end_color[0], 4) == 0 &&
                              std::memcmp(start_color[0], end_color[1], 4) == 0;
    set(ParticleFlag_ColorChanges, !colors_equal);
    set(ParticleFlag_AccelerationChanges,
        (flags & (ParticleFlag_RandomStartAcceleration | ParticleFlag_RandomEndAcceleration)) != 0);
    set(ParticleFlag_VelocityChanges,
        (flags & (ParticleFlag_RandomStartVelocity | ParticleFlag_RandomEndVelocity)) != 0);
    set(ParticleFlag_SizeChanges, (flags & (ParticleFlag_RandomStartSize | ParticleFlag_RandomEndSize)) != 0);
    set(ParticleFlag_RotationChanges,
        (flags & (ParticleFlag_RandomStartRotation | ParticleFlag_RandomEndRotation)) != 0);

    set(ParticleFlag_Acceleration, AbsSum(start_acceleration[0]) > 0.01f || AbsSum(start_acceleration[1]) > 0.01f ||
                                       AbsSum(end_acceleration[0]) > 0.01f || AbsSum(end_acceleration[1]) > 0.01f);
    set(ParticleFlag_Rotation, std::fabs(start_rotation[0]) > 0.01f || std::fabs(start_rotation[1]) > 0.01f ||
                                   std::fabs(end_rotation[0]) > 0.01f || std::fabs(end_rotation[1]) > 0.01f);

    // Durations within 0.001 of zero count as no fade and get an inverse of 0, so there is no
    // division by zero. For example, fade_in 0.05 gives an inverse of 20.
    const bool fading_in = std::fabs(fade_in) > 0.001f;
    const bool fading_out = std::fabs(fade_out) > 0.001f;
    set(ParticleFlag_FadeIn, fading_in);
    set(ParticleFlag_FadeOut, fading_out);
    set(ParticleFlag_Fade, fading_in || fading_out);
    inverse_fade_in = fading_in ? 1.0f / fade_in : 0.0f;
    inverse_fade_out = fading_out ? 1.0f / fade_out : 0.0f;

    // A box or ellipsoid whose sizes sum to less than 0.01 is treated as a point, so Spawn makes
    // no position draws for it.
    if (AbsSum(emitter_size) < 0.01f)
        emitter_type = ParticleEmitter_Point;

    // Each flicker count raises all four alphas by 64, clamped at 255: alpha 100 becomes 164 with
    // flicker 1, and goes 164, 228, 255 with flicker 3. This brightens particles that Render shows
    // only on some frames.
    for (u32 i = 0; i < flicker; ++i) {
        u8* alphas[4] = {&start_color[0][3], &start_color[1][3], &end_color[0][3], &end_color[1][3]};
        for (u8* a : alphas)
            *a = static_cast<u8>(*a > 255 - 64 ? 255 : *a + 64);
        if (*alphas[0] == 255 && *alphas[1] == 255 && *alphas[2] == 255 && *alphas[3] == 255)
            break;  // saturated: further rounds change nothing
    }
}

// Every value comes from index 0 of its pair, which is the fixed case; Spawn overwrites the random
// ones. Because life_left is 0, the slot stays dead until it is spawned.
void Particle::Preset(const ParticleConfiguration& c) {
    for (int i = 0; i < 4; ++i) {
        start_color[i] = c.start_color[0][i] / 255.0f;
        end_color[i] = c.end_color[0][i] / 255.0f;
        color[i] = start_color[i];
    }
    start_velocity = c.start_velocity[0];
    end_velocity = c.end_velocity[0];
    start_acceleration = c.start_acceleration[0];
    end_acceleration = c.end_acceleration[0];
    start_size = c.start_size[0];
    end_size = c.end_size[0];
    angle = c.initial_angle[0];
    start_rotation = c.start_rotation[0];
    end_rotation = c.end_rotation[0];
    life_time = c.life_time[0];
    // A zero life time gets an inverse of 0, which makes Update's life fraction 0, so the end
    // values apply.
    inverse_life_time = life_time != 0.0f ? 1.0f / life_time : 0.0f;
    life_left = 0.0f;
    size = start_size;
    serial = 0;
}

void Particle::Spawn(const ParticleConfiguration& c, const Vector3D<float>& effect_position) {
    switch (c.emitter_type) {
    case ParticleEmitter_Box: {
        // Box: each axis is uniform in (-0.5, 0.5] of the size, so emitter_size is the full edge
        // length. A size of 10 places x within 5 of the emitter position.
        const float rx = 0.5f - ParticleRandom();
        const float ry = 0.5f - ParticleRandom();
        const float rz = 0.5f - ParticleRandom();
        position = {rx * c.emitter_size.x + c.emitter_position.x, ry * c.emitter_size.y + c.emitter_position.y,
                    rz * c.emitter_size.z + c.emitter_position.z};
        break;
    }
    case ParticleEmitter_Ellipsoid: {
        // Ellipsoid: a random direction is normalised to length 1 and scaled per axis, so
        // particles start on the surface with emitter_size as the semi-axes. A zero-length draw
        // leaves the particle at the centre.
        Vector3D<float> d(0.5f - ParticleRandom(), 0.5f - ParticleRandom(), 0.5f - ParticleRandom());
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (length > 0.0f)
            d *= 1.0f / length;
        position = {d.x * c.emitter_size.x + c.emitter_position.x, d.y * c.emitter_size.y + c.emitter_position.y,
                    d.z * c.emitter_size.z + c.emitter_position.z};
        break;
    }
    // Point emitters and any unknown type start at the emitter position.
    default:
        position = c.emitter_position;
        break;
    }
    // Only the flagged quantities are drawn; the rest keep what Preset wrote, so the slot must
    // have been preset from this same configuration.
    const u32 f = c.flags;
    if (f & ParticleFlag_RandomStartColor)
        Between(start_color, c.start_color[0], c.start_color[1]);
    if (f & ParticleFlag_RandomEndColor)
        Between(end_color, c.end_color[0], c.end_color[1]);
    if (f & ParticleFlag_RandomStartAcceleration)
        start_acceleration = Between(c.start_acceleration[0], c.start_acceleration[1]);
    if (f & ParticleFlag_RandomEndAcceleration)
        end_acceleration = Between(c.end_acceleration[0], c.end_acceleration[1]);
    if (f & ParticleFlag_RandomStartVelocity)
        start_velocity = Between(c.start_velocity[0], c.start_velocity[1]);
    if (f & ParticleFlag_RandomEndVelocity)
        end_velocity = Between(c.end_velocity[0], c.end_velocity[1]);
    if (f & ParticleFlag_RandomStartSize)
        start_size = Between(c.start_size[0], c.start_size[1]);
    if (f & ParticleFlag_RandomEndSize)
        end_size = Between(c.end_size[0], c.end_size[1]);
    // The angle is always reset because Update added rotation into it during the slot's previous
    // life.
    angle = (f & ParticleFlag_RandomAngle) ? Between(c.initial_angle[0], c.initial_angle[1]) : c.initial_angle[0];
    if (f & ParticleFlag_RandomStartRotation)
        start_rotation = Between(c.start_rotation[0], c.start_rotation[1]);
    if (f & ParticleFlag_RandomEndRotation)
        end_rotation = Between(c.end_rotation[0], c.end_rotation[1]);
    if (f & ParticleFlag_RandomLifeTime) {
        life_time = Between(c.life_time[0], c.life_time[1]);
        inverse_life_time = life_time != 0.0f ? 1.0f / life_time : 0.0f;
    }
    life_left = life_time;
    // A particle that moves with the emitter keeps a position relative to the effect, and Render
    // adds the effect position when it draws.
    if (!(f & ParticleFlag_MoveWithEmitter))
        position += effect_position;
    // The acceleration-driven velocity starts from start_acceleration, and Update adds
    // acceleration × dt to it each step.
    accumulated_velocity = start_acceleration;
    velocity = start_velocity;
    size = start_size;
    for (int i = 0; i < 4; ++i)
        color[i] = start_color[i];
}

void Particle::Update(float dt, const ParticleConfiguration& c) {
    const u32 f = c.flags;
    // t falls from 1 at birth to 0 at death. For example, life_time 2 with life_left 0.5 gives t =
    // 0.25, so size = 0.75 × end_size + 0.25 × start_size.
    const float t = life_left * inverse_life_time;
    const float s = 1.0f - t;
    if (f & ParticleFlag_SizeChanges)
        size = end_size * s + start_size * t;
    if (f & ParticleFlag_ColorChanges) {
        for (int i = 0; i < 4; ++i)
            color[i] = end_color[i] * s + start_color[i] * t;
    } else {
        // Colour is rewritten from the start colour every step even when it does not change. The
        // fade below multiplies alpha in place, and without the rewrite that scaling would
        // compound from frame to frame.
        for (int i = 0; i < 4; ++i)
            color[i] = start_color[i];
    }
    if (f & ParticleFlag_VelocityChanges)
        velocity = end_velocity * s + start_velocity * t;
    // Without acceleration, only the blended velocity moves the particle. With acceleration, the
    // position moves by the accumulated velocity plus the blended velocity.
    if (!(f & ParticleFlag_Acceleration)) {
        position += velocity * dt;
    } else {
        const Vector3D<float> a = (f & ParticleFlag_AccelerationChanges)
                                      ? end_acceleration * s + start_acceleration * t
                                      : start_acceleration;
        accumulated_velocity += a * dt;
        position += (accumulated_velocity + velocity) * dt;
    }
    // Rotation speed is in degrees per second and is added to angle.
    if (f & ParticleFlag_Rotation)
        angle += ((f & ParticleFlag_RotationChanges) ? end_rotation * s + start_rotation * t : start_rotation) * dt;
    // Fade-in takes precedence: with fade_in 0.05 and age 0.02, alpha is scaled by 0.4. Fade-out
    // applies only once fade-in is over; with fade_out 0.5 and 0.1 s left, alpha is scaled by 0.2.
    if (f & ParticleFlag_Fade) {
        const float age = life_time - life_left;
        if ((f & ParticleFlag_FadeIn) && age < c.fade_in)
            color[3] *= age * c.inverse_fade_in;
        else if ((f & ParticleFlag_FadeOut) && life_left < c.fade_out)
            color[3] *= life_left * c.inverse_fade_out;
    }
}

}  // namespace KX
