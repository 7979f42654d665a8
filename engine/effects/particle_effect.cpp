/*
 * Runs particle effects. A ParticleEffect_Combi reads a description of emitters from XML text,
 * keeps them in its list and passes on update, render and play commands; each ParticleEffect holds
 * one configuration, its particle array and its texture. All emitters write into one shared quad
 * batch (the target_* globals), which is flushed at the end of each emitter's Render. Loading runs
 * CreateFromText, then ParseDescription (the parser calls DoStartElement and DoEndElement for each
 * element), then Initialize on each emitter, which optimises the configuration and presets the
 * slots. Emitters then wait for Play or Restart.
 */
#include "engine/effects/particle_effect.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/foundation/files.h"
#include "engine/foundation/hash.h"
#include "engine/foundation/random.h"
#include "engine/foundation/text_crypt.h"
#include "engine/foundation/xml_preprocessor.h"
#include "engine/render/ral.h"
#include "engine/render/texture.h"
#include "engine/resources/resources.h"

namespace KX {

// Shared batch that ParticleEffect::Render fills. target_vertex_idx counts the vertices written
// and target_index_count the indices, and both return to 0 on every flush.
ParticleVertex* target_vertex_array = nullptr;
u16* target_index_array = nullptr;
u32 target_vertex_idx = 0;
u32 target_index_count = 0;
// Alpha multiplier applied by FlushParticles; Combi::Render copies its master_alpha here, and a
// negative value draws nothing.
float particles_master_alpha = 1.0f;

namespace {

// Texture coordinates of the four quad corners, in the order Render writes the corners.
constexpr float kUV[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};

// Built once and shared by every effect. Quad k uses vertices 4k to 4k+3 as the triangles (4k,
// 4k+1, 4k+2) and (4k+2, 4k+1, 4k+3). The indices are 16-bit, so kParticleBatchQuads × 4 must not
// exceed 65536.
void CreateBatch() {
    if (target_vertex_array)
        return;
    // Value-initialised, so any vertex colour that Render does not write holds zeros.
    target_vertex_array = new ParticleVertex[kParticleBatchQuads * 4]();
    target_index_array = new u16[kParticleBatchQuads * 6];
    for (u32 k = 0; k < kParticleBatchQuads; ++k) {
        const u16 v = static_cast<u16>(4 * k);
        u16* i = target_index_array + 6 * k;
        i[0] = v;
        i[1] = static_cast<u16>(v + 1);
        i[2] = static_cast<u16>(v + 2);
        i[3] = static_cast<u16>(v + 2);
        i[4] = static_cast<u16>(v + 1);
        i[5] = static_cast<u16>(v + 3);
    }
}

// atof: text that is not a number reads as 0.
float Number(const TString& text) { return static_cast<float>(std::atof(text.c_str())); }

Vector3D<float> Vector(const TString& text) {
    float v[3] = {0, 0, 0};
    // Missing components stay 0, so "1,2" reads as (1, 2, 0).
    std::sscanf(text.c_str(), "%f,%f,%f", &v[0], &v[1], &v[2]);
    return {v[0], v[1], v[2]};
}

void Colour(const TString& text, u8* out) {
    unsigned c[4] = {255, 255, 255, 255};
    // Reads hex RGBA, and missing channels stay 255: "#ff8000" gives (255, 128, 0, 255), and text
    // without "#" leaves opaque white.
    std::sscanf(text.c_str(), "#%02x%02x%02x%02x", &c[0], &c[1], &c[2], &c[3]);
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<u8>(c[i]);
}

// The ten vectors scale_axis and swap_axis act on.
void ForEachAxisVector(ParticleConfiguration& c, void (*f)(Vector3D<float>&, int, float), int axis, float value) {
    // Covers the emitter position and size and both members of every velocity and acceleration
    // pair; scalar sizes, speeds and rotations are left alone.
    Vector3D<float>* vectors[10] = {&c.emitter_position,     &c.emitter_size,          &c.start_velocity[0],
                                    &c.start_velocity[1],    &c.end_velocity[0],       &c.end_velocity[1],
                                    &c.start_acceleration[0], &c.start_acceleration[1], &c.end_acceleration[0],
                                    &c.end_acceleration[1]};
    for (Vector3D<float>* v : vectors)
        f(*v, axis, value);
}

// Any axis other than 0 or 1 selects z; the callers check the range first.
float& Component(Vector3D<float>& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

}  // namespace

// --- ParticleEffect --------------------------------------------------------------

ParticleEffect::ParticleEffect(ParticleEffect_Combi* owner) : combi(owner) {}

ParticleEffect::~ParticleEffect() { Free(); }

// Leaves the emitter with no particles. Update and Render then return at once, and Play skips the
// emitter until it initialises successfully again.
void ParticleEffect::Free() {
    delete[] particles;
    particles = nullptr;
    live_count = 0;
    if (texture) {
        texture->Release();
        texture = nullptr;
    }
}

// Before the first initialisation the name comes from the configuration as read, and after that
// from the saved file copy. The texture is looked up by a hash of that name, and a null registry
// makes initialisation fail.
bool ParticleEffect::Initialize(Resources* registry) {
    const TString& name = prepared ? file_configuration.texture_file_name : configuration.texture_file_name;
    const u32 texture_id = GenerateHashFromString_StopAtChar(name.c_str(), 0, '.');
    return InitializeWith(registry ? dynamic_cast<Texture2D*>(registry->Activate(texture_id)) : nullptr);
}

bool ParticleEffect::InitializeWith(Texture2D* sprite) {
    Free();
    // On re-initialisation the working configuration is first restored from the saved copy,
    // because Optimize changed it (velocities times speeds, brightened alphas). The copy is then
    // refreshed, and Optimize always runs on the values as read.
    if (prepared)
        configuration = file_configuration;
    file_configuration = configuration;
    prepared = true;
    configuration.Optimize();
    ParticleConfiguration& c = configuration;
    particles = new (std::nothrow) Particle[c.max_particles + 1];
    if (particles)
        for (u32 i = 0; i <= c.max_particles; ++i)
            particles[i].Preset(c);
    // Without a texture or memory, the emitter stays inactive with no particles, and Play, Restart
    // and ActivateSpawn skip it.
    if (!sprite || !particles) {
        delete[] particles;
        particles = nullptr;
        c.flags &= ~(ParticleFlag_Active | ParticleFlag_Spawning);
        return false;
    }
    texture = sprite;
    texture->AddRef();
    live_count = 0;
    spawn_serial = 0;
    frame_counter = 0;
    spawn_accumulator = 0.0f;
    // A negative elapsed time is the start delay still to run; a delay of 0.5 gives -0.5.
    elapsed_time = -c.start_delay;
    c.flags |= ParticleFlag_Active | ParticleFlag_Spawning;
    return true;
}

// Walks backwards and fills each dead slot with the last live particle. That particle sits at or
// above the current slot and has already been aged and checked, so nothing is aged twice or
// skipped. Order is not kept.
void ParticleEffect::RemoveExpired(float step) {
    for (u32 i = live_count; i > 0; --i) {
        Particle& p = particles[i - 1];
        p.life_left -= step;
        if (p.life_left > 0.0f)
            continue;
        particles[i - 1] = particles[live_count - 1];
        --live_count;
    }
}

void ParticleEffect::RemoveExpiredKeepingOrder(float step) {
    // One pass: every survivor moves down over the expired ones before it,
    // so the order stays and each particle is copied at most once.
    u32 kept = 0;
    for (u32 i = 0; i < live_count; ++i) {
        Particle& p = particles[i];
        p.life_left -= step;
        if (p.life_left <= 0.0f)
            continue;
        if (kept != i)
            particles[kept] = p;
        ++kept;
    }
    live_count = kept;
}

// Returns the live count. An inactive emitter, or one without particles, returns its count
// unchanged.
u32 ParticleEffect::Update(float dt) {
    ParticleConfiguration& c = configuration;
    if (!(c.flags & ParticleFlag_Active) || !particles)
        return live_count;
    // The Combi's anim_speed is already in dt, and the emitter's own time_scale multiplies it:
    // 0.016 s at time_scale 0.5 ages particles by 0.008 s.
    const float step = dt * c.time_scale;
    // Nothing ages or spawns during the start delay. With a delay of 0.5 and steps of 0.2,
    // elapsed_time goes -0.3, -0.1, then 0.1, and only the third call runs.
    if (elapsed_time < 0.0f) {
        elapsed_time += step;
        if (elapsed_time <= 0.0f)
            return live_count;
    } else {
        elapsed_time += step;
    }
    if (live_count > c.max_particles)
        live_count = c.max_particles;

    if (c.flags & ParticleFlag_KeepOrder)
        RemoveExpiredKeepingOrder(step);
    else
        RemoveExpired(step);

    if (c.flags & ParticleFlag_Spawning) {
        // A spawn_duration above 0.01 ends spawning once elapsed_time reaches it; particles
        // already alive live on.
        if (c.spawn_duration > 0.01f && c.spawn_duration <= elapsed_time)
            c.flags &= ~ParticleFlag_Spawning;
        // Fractional spawns carry over: at 100 per second with steps of 0.016 the sum is 1.6, so
        // one particle spawns and 0.6 remains.
        spawn_accumulator += step * c.spawn_rate;
        // A damaged file can make the sum absurd; more than a full emitter
        // per frame never spawns anyway.
        if (!(spawn_accumulator >= 0.0f))
            spawn_accumulator = 0.0f;
        if (spawn_accumulator > float(c.max_particles) + 1.0f)
            spawn_accumulator = float(c.max_particles) + 1.0f;
        int n = static_cast<int>(spawn_accumulator);
        if (n > 0) {
            spawn_accumulator -= static_cast<float>(n);
            // Spawns beyond max_particles are cut: with max 100, 99 live and 3 due, the excess is
            // 2 and only 1 spawns. With replace_when_full, randomly picked live particles also get
            // life 0 and leave at the next removal pass.
            const int excess = n + static_cast<int>(live_count) - static_cast<int>(c.max_particles);
            if (excess > 0) {
                if ((c.flags & ParticleFlag_ReplaceWhenFull) && live_count > 0)
                    for (int k = 0; k < excess; ++k)
                        particles[BuiltInRandomGenerator.Rand() % live_count].life_left = 0.0f;
                n -= excess;
            }
            for (int k = 0; k < n; ++k) {
                Particle& p = particles[live_count++];
                // Particles take the Combi position at birth, unless they move with the emitter.
                p.Spawn(c, combi->position);
                // Serials restart at 1 on Play and Restart; Render's flicker test uses their low
                // bits.
                p.serial = ++spawn_serial;
            }
        }
    }
    // An emitter that has stopped spawning and has no particles left marks itself inactive; Play,
    // Restart or ActivateSpawn(true) wakes it.
    if (!(c.flags & ParticleFlag_Spawning) && live_count == 0) {
        c.flags &= ~ParticleFlag_Active;
        return 0;
    }
    // Newly spawned particles are updated in the same call, so they have moved one step before
    // their first draw.
    for (u32 i = live_count; i > 0; --i)
        particles[i - 1].Update(step, c);
    return live_count;
}

void ParticleEffect::Render(int& blend_mode) {
    const ParticleConfiguration& c = configuration;
    if (!(c.flags & ParticleFlag_Active) || live_count == 0 || !particles)
        return;
    // Reports the configured blend mode to the caller.
    blend_mode = static_cast<int>(c.blend_mode);
    // 0 is additive, 1 is alpha blending and 2 turns blending off; any other value leaves the
    // current blend state.
    switch (c.blend_mode) {
    case 0:
        RAL::BlendFunc(RAL::Blend_SrcAlpha, RAL::Blend_One);
        RAL::EnableRenderFlag(RAL::RenderFlag_Blend);
        break;
    case 1:
        RAL::BlendFunc(RAL::Blend_SrcAlpha, RAL::Blend_OneMinusSrcAlpha);
        RAL::EnableRenderFlag(RAL::RenderFlag_Blend);
        break;
    case 2:
        RAL::DisableRenderFlag(RAL::RenderFlag_Blend);
        break;
    default:
        break;
    }
    texture->Bind();
    ++frame_counter;
    // Flicker shows a subset of particles each frame. With flicker 1, odd frames draw odd serials
    // and even frames draw even ones, so each particle appears every other frame.
    const u32 selector = frame_counter & c.flicker;
    u32 n = live_count;
    // Only as many particles as fit in the rest of the shared batch are drawn. Combi::Render
    // empties the batch before each emitter, so that is up to kParticleBatchQuads.
    const u32 room = kParticleBatchQuads - target_vertex_idx / 4;
    if (n > room)
        n = room;
    const bool follow = (c.flags & ParticleFlag_MoveWithEmitter) != 0;
    const Vector3D<float> origin = follow ? combi->position : Vector3D<float>();
    for (u32 i = n; i > 0; --i) {
        const Particle& p = particles[i - 1];
        if (c.flicker != 0 && (p.serial & c.flicker) != selector)
            continue;
        const float x = p.position.x + origin.x;
        const float y = p.position.y + origin.y;
        const float z = p.position.z + origin.z;
        // Converts the degree angle for cos and sin; C and S are the rotated half-edge. At angle 0
        // the corners are (x-size, y+size), (x-size, y-size), (x+size, y+size), (x+size, y-size),
        // a square of edge 2 × size that matches kUV.
        const float radians = p.angle * 0.01745329f;
        const float C = std::cos(radians) * p.size;
        const float S = std::sin(radians) * p.size;
        ParticleVertex* v = target_vertex_array + target_vertex_idx;
        const float corners[4][2] = {
            {x + S - C, y + S + C}, {x - C - S, y + S - C}, {x + S + C, y + C - S}, {x + C - S, y - S - C}};
        for (int k = 0; k < 4; ++k) {
            v[k].x = corners[k][0];
            v[k].y = corners[k][1];
            v[k].z = z;
            v[k].u = kUV[k][0];
            v[k].v = kUV[k][1];
        }
        u8 rgba[4];
        for (int k = 0; k < 4; ++k) {
            // Channels are clamped to 0..255 and truncated, so 0.5 gives 127.
            float b = p.color[k] * 255.0f;
            rgba[k] = static_cast<u8>(b >= 255.0f ? 255 : (b > 0.0f ? static_cast<int>(b) : 0));
        }
        // Flat shading takes each triangle's colour from its last vertex:
        // the third and the fourth corner.
        std::memcpy(v[2].rgba, rgba, 4);
        std::memcpy(v[3].rgba, rgba, 4);
        target_vertex_idx += 4;
        target_index_count += 6;
    }
    // Flushes after every emitter because each emitter binds its own texture and blend state.
    FlushParticles();
}

// Draws the batch and then resets it, even when nothing is drawn, so the next emitter starts with
// an empty batch.
void FlushParticles() {
    if (target_index_count > 0 && particles_master_alpha >= 0.0f) {
        // The master alpha scales each vertex alpha in place, so 0.5 turns 200 into 100; the batch
        // is rewritten before its next draw.
        if (particles_master_alpha < 1.0f)
            for (u32 i = 0; i < target_vertex_idx; ++i)
                target_vertex_array[i].rgba[3] =
                    static_cast<u8>(target_vertex_array[i].rgba[3] * particles_master_alpha);
        RAL::EnableArray(RAL::Array_Position);
        RAL::EnableArray(RAL::Array_TexCoord);
        RAL::EnableArray(RAL::Array_Color);
        RAL::DisableArray(RAL::Array_Normal);
        const int stride = static_cast<int>(sizeof(ParticleVertex));
        RAL::VertexPointer(3, RAL::Attrib_Float, stride, &target_vertex_array[0].x);
        RAL::ColorPointer(4, RAL::Attrib_UnsignedByte, stride, &target_vertex_array[0].rgba);
        RAL::TexCoordPointer(2, RAL::Attrib_Float, stride, &target_vertex_array[0].u);
        RAL::DrawIndices(RAL::Mode_Triangles, static_cast<int>(target_index_count), RAL::Attrib_UnsignedShort,
                         target_index_array);
    }
    target_vertex_idx = 0;
    target_index_count = 0;
}

// --- ParticleEffect_Combi ------------------------------------------------------------

ParticleEffect_Combi::ParticleEffect_Combi(u32 resource_id) : id(resource_id), resources(Resources::Access()) {
    // The shared batch is created once, by the first Combi constructed.
    CreateBatch();
}

ParticleEffect_Combi::~ParticleEffect_Combi() { delete reading; }

// Empty data is refused. The bytes are copied into a string so the text reaching the parser is
// terminated.
bool ParticleEffect_Combi::CreateFromData(const FileData& file) {
    if (!file.data || file.size == 0)
        return false;
    TString text(reinterpret_cast<const char*>(file.data), file.size);
    return CreateFromText(text.c_str(), file.path.c_str());
}

bool ParticleEffect_Combi::CreateFromText(const char* text, const char* source) {
    source_name = source ? source : "";
    TString body(text);
    // A damaged scrambled text is reported but still parsed, and the call then returns false.
    bool ok = TextCrypt::DeCrypt(body);
    if (!ok)
        std::fprintf(stderr, "zubrik: %s: scrambled particle effect is damaged\n", source_name);
    PreprocessString(body, source_name);
    ok = ParseDescription(body.c_str(), source_name) && ok;
    // The effect starts at the origin; PlayAt moves it.
    position = Vector3D<float>();
    for (ParticleEffect* e : emitters)
        e->Initialize(resources);
    // Emitters are left initialised but not spawning. Each one goes inactive on its first Update
    // past its start delay, until Play or Restart.
    for (ParticleEffect* e : emitters)
        e->configuration.flags &= ~ParticleFlag_Spawning;
    return ok;
}

// For example, "70000" becomes 65536 and "-5" becomes 0, each with a message; text that is not a
// number reads as 0.
u32 ParticleCount(const char* text, const char* source) {
    // Read wide, so that a count beyond 32 bits is reported as written and
    // not as what it wraps to.
    const long long n = std::strtoll(text, nullptr, 10);
    if (n >= 0 && n <= static_cast<long long>(kMaxParticlesPerEmitter))
        return static_cast<u32>(n);
    const u32 cut = n < 0 ? 0u : kMaxParticlesPerEmitter;
    std::fprintf(stderr, "zubrik: %s: max_particles %lld cut to %u\n", source, n, cut);
    return cut;
}

// If the limit were 1000, emitters with counts 600, 600 and 600 would keep 600, 400 and 0.
void ParticleEffect_Combi::CapTotalParticles(const char* source) {
    // The sum is 64-bit so that adding every emitter's count cannot wrap.
    u64 total = 0;
    for (ParticleEffect* e : emitters)
        total += e->configuration.max_particles;
    if (total <= kMaxParticlesPerEffect)
        return;
    // The emitters read first keep their counts; later ones share what is left.
    u32 left = kMaxParticlesPerEffect;
    for (ParticleEffect* e : emitters) {
        u32& count = e->configuration.max_particles;
        if (count > left)
            count = left;
        left -= count;
    }
    std::fprintf(stderr, "zubrik: %s: %llu particles in all emitters cut to %u\n", source,
                 static_cast<unsigned long long>(total), kMaxParticlesPerEffect);
}

bool ParticleEffect_Combi::ParseDescription(const char* text, const char* source) {
    // Parser state: reading is the emitter inside an open sub_fx, and offset is the current
    // whole-effect emitter_position, added to each emitter as it closes.
    reading = nullptr;
    offset = Vector3D<float>();
    dropped_emitters = false;
    const bool ok = SimpleXML::Parse(text);
    // An emitter left open at the end of the text is complete as it stands.
    if (reading) {
        reading->configuration.emitter_position += offset;
        // An emitter beyond the limit is in no list, and this is where it is deleted.
        if (emitters.IndexOf(reading) < 0)
            delete reading;
        reading = nullptr;
    }
    Free();
    if (dropped_emitters)
        std::fprintf(stderr, "zubrik: %s: more than %u emitters; the rest is ignored\n", source, kMaxEmitters);
    CapTotalParticles(source);
    return ok;
}

// Elements are told apart by a hash of their name. Inside an open sub_fx they set that emitter;
// outside one they act on the whole effect.
bool ParticleEffect_Combi::DoStartElement(const TString& name, const StringPairs& attributes) {
    if (!ShouldHandleStartElement(name, attributes))
        return false;
    const u32 hash = GenerateHashFromString(name.c_str());
    const TString& value = attributes.ValueByNameI("value");
    const TString& value2 = attributes.ValueByNameI("value2");
    if (hash == HashOf("sub_fx"))
        return StartEmitter();
    if (!reading)
        return WholeEffectElement(hash, value, value2);
    return EmitterElement(hash, value, value2);
}

// A sub_fx that opens while another is open closes the previous one first, applying the offset to
// it.
bool ParticleEffect_Combi::StartEmitter() {
    if (reading) {
        reading->configuration.emitter_position += offset;
        if (emitters.IndexOf(reading) < 0)
            delete reading;
    }
    reading = new (std::nothrow) ParticleEffect(this);
    if (!reading)
        return false;
    // Beyond the limit an emitter is read (so its elements do not act on
    // the whole effect) and then dropped.
    if (emitters.count >= kMaxEmitters || !emitters.Add(reading))
        dropped_emitters = true;
    return true;
}

// Whole-effect elements act only on the emitters already read, so their place in the file matters:
// a scale_all after two emitters scales just those two.
bool ParticleEffect_Combi::WholeEffectElement(u32 hash, const TString& value, const TString& value2) {
    switch (hash) {
    case HashOf("anim_speed"):
        // A percentage: "50" gives 0.5, half speed for every emitter.
        anim_speed = Number(value) * 0.01f;
        return true;
    case HashOf("emitter_position"):
        // This offset is added to each emitter's position when it closes; emitters that closed
        // earlier keep the offset that was current then.
        offset = Vector(value);
        return true;
    case HashOf("scale_all"): {
        // Scales the speeds, while direction vectors stay as they are and take the scaled speed
        // when Optimize multiplies them. Rotations, life times and fades do not change.
        const float f = Number(value);
        for (ParticleEffect* e : emitters) {
            ParticleConfiguration& c = e->configuration;
            c.emitter_position *= f;
            c.emitter_size *= f;
            for (int i = 0; i < 2; ++i) {
                c.start_size[i] *= f;
                c.end_size[i] *= f;
                c.start_speed[i] *= f;
                c.end_speed[i] *= f;
                c.start_acceleration[i] *= f;
                c.end_acceleration[i] *= f;
            }
        }
        return true;
    }
    case HashOf("scale_axis"): {
        const int axis = std::atoi(value.c_str());
        // An out-of-range axis is ignored but still counts as handled.
        if (axis < 0 || axis > 2)
            return true;
        for (ParticleEffect* e : emitters)
            ForEachAxisVector(e->configuration, [](Vector3D<float>& v, int a, float f) { Component(v, a) *= f; },
                              axis, Number(value2));
        return true;
    }
    case HashOf("swap_axis"): {
        const int a = std::atoi(value.c_str());
        const int b = std::atoi(value2.c_str());
        if (a < 0 || a > 2 || b < 0 || b > 2)
            return true;
        for (ParticleEffect* e : emitters)
            ForEachAxisVector(
                e->configuration,
                [](Vector3D<float>& v, int first, float second) {
                    // The second axis arrives as the float argument to fit the shared callback;
                    // swap_axis 0 2 exchanges x and z in every listed vector.
                    float& x = Component(v, first);
                    float& y = Component(v, static_cast<int>(second));
                    const float t = x;
                    x = y;
                    y = t;
                },
                a, static_cast<float>(b));
        return true;
    }
    default:
        return false;
    }
}

bool ParticleEffect_Combi::EmitterElement(u32 hash, const TString& value, const TString& value2) {
    ParticleConfiguration& c = reading->configuration;
    switch (hash) {
    case HashOf("max_particles"):
        // Counts above kMaxParticlesPerEmitter or below 0 are cut, with a message.
        c.max_particles = ParticleCount(value.c_str(), source_name);
        return true;
    case HashOf("anim_speed"): c.time_scale = Number(value) * 0.01f; return true;
    // atoi: "12.5" particles per second reads as 12.
    case HashOf("emitter_particles_per_second"): c.spawn_rate = static_cast<float>(std::atoi(value.c_str())); return true;
    case HashOf("emitter_delay"): c.start_delay = Number(value); return true;
    case HashOf("emitter_life_time"): c.spawn_duration = Number(value); return true;
    case HashOf("emitter_type"): c.emitter_type = static_cast<u32>(std::atoi(value.c_str())); return true;
    case HashOf("emitter_position"): c.emitter_position = Vector(value); return true;
    case HashOf("emitter_size"): c.emitter_size = Vector(value); return true;
    case HashOf("life_time"): c.life_time[0] = Number(value); c.life_time[1] = Number(value2); return true;
    case HashOf("fade_in_duration"): c.fade_in = Number(value); return true;
    case HashOf("fade_out_duration"): c.fade_out = Number(value); return true;
    case HashOf("start_size"): c.start_size[0] = Number(value); c.start_size[1] = Number(value2); return true;
    case HashOf("end_size"): c.end_size[0] = Number(value); c.end_size[1] = Number(value2); return true;
    case HashOf("initial_angle"): c.initial_angle[0] = Number(value); c.initial_angle[1] = Number(value2); return true;
    case HashOf("start_direction"): c.start_velocity[0] = Vector(value); c.start_velocity[1] = Vector(value2); return true;
    case HashOf("end_direction"): c.end_velocity[0] = Vector(value); c.end_velocity[1] = Vector(value2); return true;
    case HashOf("start_speed"): c.start_speed[0] = Number(value); c.start_speed[1] = Number(value2); return true;
    case HashOf("end_speed"): c.end_speed[0] = Number(value); c.end_speed[1] = Number(value2); return true;
    case HashOf("start_acceleration"):
        c.start_acceleration[0] = Vector(value);
        c.start_acceleration[1] = Vector(value2);
        return true;
    case HashOf("end_acceleration"):
        c.end_acceleration[0] = Vector(value);
        c.end_acceleration[1] = Vector(value2);
        return true;
    case HashOf("start_rotation"): c.start_rotation[0] = Number(value); c.start_rotation[1] = Number(value2); return true;
    case HashOf("end_rotation"): c.end_rotation[0] = Number(value); c.end_rotation[1] = Number(value2); return true;
    case HashOf("start_color"): Colour(value, c.start_color[0]); Colour(value2, c.start_color[1]); return true;
    case HashOf("end_color"): Colour(value, c.end_color[0]); Colour(value2, c.end_color[1]); return true;
    case HashOf("blend_mode"): c.blend_mode = static_cast<u32>(std::atoi(value.c_str())); return true;
    case HashOf("texture_file_name"): c.texture_file_name = value; return true;
    case HashOf("flicker"): c.flicker = static_cast<u32>(std::atoi(value.c_str())); return true;
    // Flag elements need no value; their presence alone sets the bit.
    case HashOf("keep_order"): c.flags |= ParticleFlag_KeepOrder; return true;
    case HashOf("replace_when_full"): c.flags |= ParticleFlag_ReplaceWhenFull; return true;
    case HashOf("move_with_emitter"): c.flags |= ParticleFlag_MoveWithEmitter; return true;
    default: return false;
    }
}

// Only the closing of a sub_fx matters here: its emitter gets the offset, and reading ends.
bool ParticleEffect_Combi::DoEndElement(const TString& name) {
    if (!ShouldHandleEndElement(name))
        return true;
    if (reading && GenerateHashFromString(name.c_str()) == HashOf("sub_fx")) {
        reading->configuration.emitter_position += offset;
        if (emitters.IndexOf(reading) < 0)
            delete reading;
        reading = nullptr;
    }
    return true;
}

// Each emitter gets the effect's anim_speed folded into dt and applies its own time_scale on top.
void ParticleEffect_Combi::Update(float dt) {
    for (ParticleEffect* e : emitters)
        e->Update(dt * anim_speed);
}

void ParticleEffect_Combi::Render() {
    // The master alpha goes through the shared global because FlushParticles reads it from there.
    particles_master_alpha = master_alpha;
    // Render state common to all emitters. No culling lets quads show from both sides, no depth
    // writes keep overlapping sprites from hiding each other, and flat shading suits the colour
    // layout Render writes.
    RAL::DisableRenderFlag(RAL::RenderFlag_CullFace);
    RAL::EnableRenderFlag(RAL::RenderFlag_Texture2D);
    RAL::DisableRenderFlag(RAL::RenderFlag_Lighting);
    RAL::DepthMask(false);
    RAL::ShadeModel(RAL::Shade_Flat);
    for (ParticleEffect* e : emitters) {
        // Each emitter starts with an empty batch; the blend mode it reports is not used here.
        target_vertex_idx = 0;
        target_index_count = 0;
        int blend = 0;
        e->Render(blend);
    }
}

void ParticleEffect_Combi::Play() {
    for (ParticleEffect* e : emitters) {
        if (!e->particles)
            continue;  // no texture: the emitter never runs
        ParticleConfiguration& c = e->configuration;
        // A spawn accumulator of 1 makes the first Update spawn at least one particle straight
        // away. elapsed_time starts positive at 1/rate (0.02 at 50 per second), so the start delay
        // is skipped.
        e->spawn_accumulator = 1.0f;
        e->spawn_serial = 0;
        e->frame_counter = 0;
        e->elapsed_time = c.spawn_rate != 0.0f ? 1.0f / c.spawn_rate : 0.0f;
        c.flags |= ParticleFlag_Active | ParticleFlag_Spawning;
    }
}

void ParticleEffect_Combi::PlayAt(const Vector3D<float>& where) {
    position = where;
    Play();
}

void ParticleEffect_Combi::Restart(bool keep_particles) {
    for (ParticleEffect* e : emitters) {
        if (!e->particles)
            continue;
        // Unlike Play, Restart applies the start delay; keep_particles lets live particles finish
        // their lives.
        if (!keep_particles) {
            e->live_count = 0;
            e->spawn_serial = 0;
            e->frame_counter = 0;
        }
        e->spawn_accumulator = 0.0f;
        e->elapsed_time = -e->configuration.start_delay;
        e->configuration.flags |= ParticleFlag_Active | ParticleFlag_Spawning;
    }
}

void ParticleEffect_Combi::ActivateSpawn(bool on) {
    for (ParticleEffect* e : emitters) {
        if (!e->particles)
            continue;
        // Turning spawning off lets live particles finish, and the emitter goes inactive once none
        // are left.
        if (on)
            e->configuration.flags |= ParticleFlag_Active | ParticleFlag_Spawning;
        else
            e->configuration.flags &= ~ParticleFlag_Spawning;
    }
}

// The copy's emitters start from each source's saved file configuration, so Optimize runs once on
// the values as read. Position and live particles are not copied, and an emitter that cannot be
// allocated or added is left out.
ParticleEffect_Combi* ParticleEffect_Combi::CreateCopy() const {
    ParticleEffect_Combi* copy = new (std::nothrow) ParticleEffect_Combi(id);
    if (!copy)
        return nullptr;
    copy->resources = resources;
    copy->anim_speed = anim_speed;
    copy->master_alpha = master_alpha;
    for (const ParticleEffect* source : emitters) {
        ParticleEffect* e = new (std::nothrow) ParticleEffect(copy);
        if (!e)
            continue;
        e->configuration = source->file_configuration;
        if (!copy->emitters.Add(e)) {
            delete e;
            continue;
        }
        e->Initialize(resources);
        e->configuration.flags &= ~ParticleFlag_Spawning;
    }
    return copy;
}

u32 ParticleEffect_Combi::LiveCount() const {
    u32 n = 0;
    for (const ParticleEffect* e : emitters)
        n += e->live_count;
    return n;
}

bool ParticleEffect_Combi::IsActive() const {
    for (const ParticleEffect* e : emitters)
        if (e->IsActive())
            return true;
    return false;
}

}  // namespace KX
