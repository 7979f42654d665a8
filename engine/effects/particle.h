// Particles: the emitter parameters read from a description file
// (KX::ParticleConfiguration) and one sprite's state (KX::Particle).
//
// Optimize() turns the configuration into flag bits once, so the
// per-particle update skips whatever cannot change: a value pair whose min
// and max differ is drawn at random per particle; a quantity changes over
// the particle's life only when its start or end pair is random (a fixed
// start and a different fixed end alone keep the start value); colours
// change over life unless all four colours are equal.
//
// Every slot of an emitter's particle array is preset with the fixed values
// at initialisation (Preset), so spawning draws only the random ones.
// Random numbers come from KX::BuiltInRandomGenerator.
#pragma once

#include "engine/foundation/tstring.h"
#include "engine/foundation/types.h"
#include "engine/foundation/vector.h"

namespace KX {

// Flag bits of ParticleConfiguration::flags.
enum ParticleFlag : u32 {
    ParticleFlag_KeepOrder = 0x2,
    ParticleFlag_ReplaceWhenFull = 0x4,
    ParticleFlag_MoveWithEmitter = 0x8,
    ParticleFlag_Spawning = 0x10,
    ParticleFlag_Active = 0x20,
    ParticleFlag_RandomStartColor = 0x40,
    ParticleFlag_RandomEndColor = 0x80,
    ParticleFlag_RandomStartAcceleration = 0x100,
    ParticleFlag_RandomEndAcceleration = 0x200,
    ParticleFlag_RandomStartVelocity = 0x400,
    ParticleFlag_RandomEndVelocity = 0x800,
    ParticleFlag_RandomStartSize = 0x1000,
    ParticleFlag_RandomEndSize = 0x2000,
    ParticleFlag_RandomStartRotation = 0x4000,
    ParticleFlag_RandomEndRotation = 0x8000,
    ParticleFlag_RandomAngle = 0x10000,
    ParticleFlag_RandomLifeTime = 0x20000,
    ParticleFlag_ColorChanges = 0x80000,
    ParticleFlag_AccelerationChanges = 0x100000,
    ParticleFlag_VelocityChanges = 0x200000,
    ParticleFlag_SizeChanges = 0x400000,
    ParticleFlag_RotationChanges = 0x800000,
    ParticleFlag_Acceleration = 0x1000000,
    ParticleFlag_Rotation = 0x2000000,
    ParticleFlag_FadeIn = 0x4000000,
    ParticleFlag_FadeOut = 0x8000000,
    ParticleFlag_Fade = 0x10000000,
};

// Emitter kinds.
enum ParticleEmitterType : u32 {
    ParticleEmitter_Box = 0,
    ParticleEmitter_Ellipsoid = 1,  // on the surface
    ParticleEmitter_Point = 2,      // and any other value
};

// Most particles one emitter may hold; larger counts in a file are cut to it.
constexpr u32 kMaxParticlesPerEmitter = 65536;

struct ParticleConfiguration {
    u32 max_particles = 100;
    float time_scale = 1.0f;
    u32 flags = 0;
    float spawn_rate = 100.0f;      // particles per second
    float start_delay = 0.0f;       // seconds after a restart
    float spawn_duration = 0.0f;    // seconds of spawning; <= 0.01 endless
    u32 emitter_type = ParticleEmitter_Ellipsoid;
    Vector3D<float> emitter_position;
    Vector3D<float> emitter_size;
    float life_time[2] = {1.0f, 1.0f};
    float fade_in = 0.05f;          // seconds
    float fade_out = 0.0f;
    float start_size[2] = {1.0f, 1.0f};  // half edge length
    float end_size[2] = {1.0f, 1.0f};
    float initial_angle[2] = {0.0f, 360.0f};  // degrees
    Vector3D<float> start_velocity[2] = {{0, 1, 0}, {0, 1, 0}};
    Vector3D<float> end_velocity[2] = {{0, 1, 0}, {0, 1, 0}};
    Vector3D<float> start_acceleration[2];
    Vector3D<float> end_acceleration[2];
    float start_speed[2] = {1.0f, 1.0f};
    float end_speed[2] = {1.0f, 1.0f};
    float start_rotation[2] = {0.0f, 0.0f};  // degrees per second
    float end_rotation[2] = {0.0f, 0.0f};
    u32 blend_mode = 0;             // 0 additive, 1 alpha, 2 none, other: as it is
    TString texture_file_name;
    u8 start_color[2][4] = {{255, 255, 255, 255}, {255, 255, 255, 255}};
    u8 end_color[2][4] = {{255, 255, 255, 0}, {255, 255, 255, 0}};
    u32 flicker = 0;
    float inverse_fade_in = 0.0f;
    float inverse_fade_out = 0.0f;

    // Prepares the values for running (see the top of this header). Changes
    // the stored values: velocities take their speeds, flickering emitters
    // get brighter alphas. Call once.
    void Optimize();
};

struct Particle {
    Vector3D<float> position;
    float color[4];
    Vector3D<float> velocity;
    Vector3D<float> accumulated_velocity;  // from acceleration
    float size;
    float angle;            // degrees
    float life_left;        // seconds
    float life_time;
    float inverse_life_time;
    float start_color[4];
    float end_color[4];
    Vector3D<float> start_velocity;
    Vector3D<float> end_velocity;
    Vector3D<float> start_acceleration;
    Vector3D<float> end_acceleration;
    float start_size;
    float end_size;
    float start_rotation;
    float end_rotation;
    u32 serial;

    // Writes the fixed values of `config` into this slot.
    void Preset(const ParticleConfiguration& config);
    // Births the particle: position on the emitter (plus `effect_position`
    // unless it moves with the emitter) and the random values.
    void Spawn(const ParticleConfiguration& config, const Vector3D<float>& effect_position);
    // Advances by `dt` seconds (life_left already counted down).
    void Update(float dt, const ParticleConfiguration& config);
};

// A uniform number in [0, 1) from the low 23 bits of the shared generator.
float ParticleRandom();

}  // namespace KX
