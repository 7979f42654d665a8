// Particle effects: KX::ParticleEffect is one emitter with its fixed-size
// particle array; KX::ParticleEffect_Combi is the payload of a "particles"
// resource, a set of emitters read from one description file.
//
// Description file: XML (may be scrambled; "#include" and "#define" of the
// preprocessor work). Every element carries its data in "value" and
// "value2"; numbers are C numbers, vectors "x,y,z", colours "#rrggbbaa".
// Outside an emitter: "sub_fx" opens an emitter; "anim_speed" (percent),
// "emitter_position" (an offset for the emitters that end after it),
// "scale_all", "scale_axis" and "swap_axis" (act on the emitters defined so
// far). Inside "sub_fx": the emitter's parameters (see ParticleConfiguration
// and docs/particles.md). Unknown elements are ignored.
//
// Running: Update(dt) advances each emitter by dt x anim_speed x its own
// time scale; expired particles are removed (by copying the last one in, or
// shifting with keep_order); new ones are spawned at the spawn rate. A
// freshly loaded effect is active but spawns nothing until Play, PlayAt,
// Restart or ActivateSpawn(true).
//
// Drawing: all emitters share one preallocated batch of 8192 quads; each
// emitter is one indexed draw with its texture and blend mode, in the plane
// of constant z, under the current matrices. `master_alpha` scales every
// sprite's alpha; a negative one draws nothing.
//
// Bounds: at most kMaxParticlesPerEmitter particles per emitter,
// kMaxEmitters emitters per file and kMaxParticlesPerEffect particles in all
// emitters of a file together (the emitters read first keep their counts);
// what a file asks beyond is dropped with a message naming the file. Nothing
// is allocated per frame, and removing expired particles costs one pass over
// the live ones, in either order mode.
//
// Ownership: the effect owns its emitters; each emitter owns its particles
// and holds one reference to its texture. Main thread only.
#pragma once

#include "engine/effects/particle.h"
#include "engine/foundation/array.h"
#include "engine/foundation/ref_counting.h"
#include "engine/foundation/simple_xml.h"
#include "engine/foundation/types.h"
#include "engine/foundation/vector.h"

namespace KX {

class FileData;
class Resources;
class Texture2D;
class ParticleEffect_Combi;

constexpr u32 kMaxEmitters = 256;
constexpr u32 kMaxParticlesPerEffect = 65536;
constexpr u32 kParticleBatchQuads = 8192;

// One vertex of the shared batch (24 bytes).
struct ParticleVertex {
    float x, y, z;
    u8 rgba[4];
    float u, v;
};

class ParticleEffect {
public:
    explicit ParticleEffect(ParticleEffect_Combi* owner);
    ~ParticleEffect();
    ParticleEffect(const ParticleEffect&) = delete;
    ParticleEffect& operator=(const ParticleEffect&) = delete;

    // Prepares the configuration, allocates the particles and takes the
    // texture named by the configuration from `registry`. False, leaving the
    // emitter inactive and without particles, when the texture does not
    // exist. May run again: it always starts from the configuration as read.
    bool Initialize(Resources* registry);
    // The same with `sprite` (may be null) as the texture (tools, tests).
    bool InitializeWith(Texture2D* sprite);
    // Advances by `dt` seconds; the live count.
    u32 Update(float dt);
    // Adds the emitter's sprites to the batch and draws them; `blend_mode`
    // receives the blend mode used.
    void Render(int& blend_mode);

    bool IsActive() const { return (configuration.flags & ParticleFlag_Active) != 0; }
    bool IsSpawning() const { return (configuration.flags & ParticleFlag_Spawning) != 0; }
    u32 LiveCount() const { return live_count; }
    const Particle* Particles() const { return particles; }

    Particle* particles = nullptr;  // max_particles + 1 slots
    u32 live_count = 0;
    float spawn_accumulator = 0.0f;
    float elapsed_time = 0.0f;      // negative during the start delay
    u32 spawn_serial = 0;
    u32 frame_counter = 0;
    Texture2D* texture = nullptr;   // one reference held
    ParticleEffect_Combi* combi;    // not owned
    ParticleConfiguration configuration;
    ParticleConfiguration file_configuration;  // as read, before Initialize prepared it

private:
    void Free();
    // Age every live particle by `step` seconds and drop those whose life
    // ran out: by moving the last one into the gap, or (keep_order) by
    // closing the gaps in one pass that keeps the survivors' order.
    void RemoveExpired(float step);
    void RemoveExpiredKeepingOrder(float step);
    bool prepared = false;  // file_configuration holds the configuration as read
};

class ParticleEffect_Combi : public SimpleXML, public RefCounting {
public:
    explicit ParticleEffect_Combi(u32 resource_id);
    ~ParticleEffect_Combi() override;

    // Reads the description and initialises every emitter (textures from
    // `resources`). False when the file is damaged (scrambled with a bad
    // checksum) or empty; a missing texture only disables its emitter.
    bool CreateFromData(const FileData& file);
    // The same from a text (for tools and tests); `source` names it in
    // messages.
    bool CreateFromText(const char* text, const char* source);

    void Update(float dt);
    void Render();
    void Play();
    void PlayAt(const Vector3D<float>& position);
    void Restart(bool keep_particles);
    void ActivateSpawn(bool on);

    // A new effect with the same description and its own particles (loaded,
    // not spawning), holding one reference; null when out of memory.
    ParticleEffect_Combi* CreateCopy() const;

    // Particles alive in all emitters.
    u32 LiveCount() const;
    // True while any emitter is active.
    bool IsActive() const;

    bool DoStartElement(const TString& name, const StringPairs& attributes) override;
    bool DoEndElement(const TString& name) override;

    Array<ParticleEffect*, DeletePolicy_Delete> emitters;
    float anim_speed = 1.0f;
    Vector3D<float> position;     // where particles are born
    float master_alpha = 1.0f;
    u32 id;
    Resources* resources;         // textures come from here; Resources::Access() by default

private:
    bool ParseDescription(const char* text, const char* source);
    // Cuts the emitters' max_particles so that together they hold at most
    // kMaxParticlesPerEffect, with a message naming `source`.
    void CapTotalParticles(const char* source);
    // The elements of a description: "sub_fx" starts the next emitter; the
    // others set the whole effect (before the first emitter) or the emitter
    // being read. False for an element they do not know.
    bool StartEmitter();
    bool WholeEffectElement(u32 hash, const TString& value, const TString& value2);
    bool EmitterElement(u32 hash, const TString& value, const TString& value2);

    ParticleEffect* reading = nullptr;  // emitter being read
    Vector3D<float> offset;             // description offset while reading
    const char* source_name = "";
    bool dropped_emitters = false;
};

// The count of a "max_particles" value `text`: 0 to kMaxParticlesPerEmitter;
// anything outside is cut to the nearer end with a message naming `source`
// and the number as written.
u32 ParticleCount(const char* text, const char* source);

// Draws and empties the shared batch with the current master alpha.
void FlushParticles();

// The shared batch (created by the first effect, kept until exit).
extern ParticleVertex* target_vertex_array;
extern u16* target_index_array;
extern u32 target_vertex_idx;
extern u32 target_index_count;
extern float particles_master_alpha;

}  // namespace KX
