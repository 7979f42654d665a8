/*
 * Owns the device, the context and the voices, and keeps one reference to each activated effect in
 * `sounds`. Play, Stop and ApplyVolumes do nothing until Init has made the voices. UnInit tears
 * down in reverse order: effect buffers, then voices and their sources, then context and device.
 * Play passes three filters (single instance, burst merge, burst cap) before the round-robin voice
 * search, and stamps the chosen voice with a rising start count that BurstVoiceToReuse uses to
 * find the oldest burst. Every volume change ends in ApplyVolumes, which reapplies the shared
 * SoundLine::master_volume on each voice.
 */
#include "engine/audio/sound_manager.h"

#include <cstdio>

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include "engine/foundation/hash.h"
#include "engine/resources/resources.h"

namespace KX {

namespace {

// The header stores these handles as void*, so the ALC types stay out of it.
ALCdevice* Device(void* d) { return static_cast<ALCdevice*>(d); }
ALCcontext* Context(void* c) { return static_cast<ALCcontext*>(c); }

}  // namespace

SoundManager::SoundManager(Resources* registry) : resources(registry ? registry : Resources::Access()) {}

SoundManager::~SoundManager() { UnInit(); }

bool SoundManager::Init() {
    // A second Init keeps the device already open.
    if (lines)
        return true;
    ALCdevice* dev = alcOpenDevice(nullptr);
    if (!dev) {
        std::fprintf(stderr, "zubrik: no audio device could be opened; playing without sound\n");
        return false;
    }
    ALCcontext* ctx = alcCreateContext(dev, nullptr);
    if (!ctx || !alcMakeContextCurrent(ctx)) {
        // Both are released, so a failed Init leaves `device` and `context` null and HasDevice()
        // false.
        if (ctx)
            alcDestroyContext(ctx);
        alcCloseDevice(dev);
        std::fprintf(stderr, "zubrik: the audio device refused a context; playing without sound\n");
        return false;
    }
    device = dev;
    context = ctx;
    lines = new SoundLine*[kSoundLines];
    for (u32 i = 0; i < kSoundLines; ++i)
        lines[i] = new SoundLine;
    next_line = 0;
    reported_disconnect = false;
    return true;
}

void SoundManager::UnInit() {
    // Buffers and sources are deleted first, while the context is still current.
    ClearSounds();
    if (lines) {
        for (u32 i = 0; i < kSoundLines; ++i)
            delete lines[i];
        delete[] lines;
        lines = nullptr;
    }
    if (context) {
        // The library will not destroy a context that is still current.
        if (alcGetCurrentContext() == Context(context))
            alcMakeContextCurrent(nullptr);
        alcDestroyContext(Context(context));
        context = nullptr;
    }
    if (device) {
        alcCloseDevice(Device(device));
        device = nullptr;
    }
}

Sound* SoundManager::GetSoundByID(u32 id) const {
    for (Sound* s : sounds)
        if (s->id == id)
            return s;
    return nullptr;
}

u32 SoundManager::ActivateSoundResource(u32 id) {
    // Already held: no second reference is taken, so each effect appears once in `sounds`.
    if (GetSoundByID(id))
        return id;
    Sound* effect = dynamic_cast<Sound*>(resources->Activate(id));
    if (!effect) {
        // A sound listed in res.xml whose file cannot be used says why.
        const Resource* listed = resources->Find(id);
        if (listed && !listed->load_error.IsEmpty())
            std::fprintf(stderr, "zubrik: sound not loaded: %s\n", listed->load_error.c_str());
        return 0;
    }
    effect->AddRef();
    if (!sounds.Add(effect)) {
        // The reference taken just before is returned, so the count stays balanced.
        effect->Release();
        return 0;
    }
    return id;
}

Sound* SoundManager::ActivateSoundResource(const char* name) {
    // A null name is treated as an empty one.
    const u32 id = ActivateSoundResource(GenerateHashFromString(name ? name : ""));
    return id ? GetSoundByID(id) : nullptr;
}

void SoundManager::Play(u32 id, const Vector3D<float>* position) {
    Sound* effect = GetSoundByID(id);
    if (!effect || !lines)
        return;
    if (effect->single_instance) {
        // The scan walks all eight voices and so leaves `next_line` where it started unless it
        // returns early; any voice still playing this id drops the new start.
        for (u32 step = 0; step < kSoundLines; ++step) {
            SoundLine* line = lines[next_line];
            next_line = (next_line + 1) % kSoundLines;
            if (line->sound_id == id && line->IsPlaying())
                return;
        }
    }
    if (effect->burst && BurstJustStarted(id))
        return;
    SoundLine* chosen = effect->burst ? BurstVoiceToReuse() : nullptr;
    // Example: `next_line` 3, voices 3 and 4 busy, 5 idle: voice 5 is chosen and `next_line`
    // becomes 6. With all busy, the eighth visited (index 2) is cut off and the cursor is back at
    // 3. A burst voice from BurstVoiceToReuse skips this loop.
    for (u32 step = 0; !chosen && step < kSoundLines; ++step) {
        SoundLine* candidate = lines[next_line];
        next_line = (next_line + 1) % kSoundLines;
        if (!candidate->IsPlaying() || step + 1 == kSoundLines)
            chosen = candidate;
    }
    chosen->Play(effect, position);
    // Pre-increment, so the first start is 1.
    chosen->started = ++start_count;
}

bool SoundManager::BurstJustStarted(u32 id) const {
    for (u32 i = 0; i < kSoundLines; ++i) {
        const SoundLine* line = lines[i];
        // Example: with kBurstMergeSeconds 0.05, a second start 0.03 s after the first is dropped;
        // one at 0.06 s plays.
        if (line->sound_id == id && line->IsPlaying() && line->PlayedSeconds() < kBurstMergeSeconds)
            return true;
    }
    return false;
}

SoundLine* SoundManager::BurstVoiceToReuse() const {
    SoundLine* first_started = nullptr;
    u32 playing = 0;
    for (u32 i = 0; i < kSoundLines; ++i) {
        SoundLine* line = lines[i];
        if (!line->sound || !line->sound->burst || !line->IsPlaying())
            continue;
        ++playing;
        // Counts voices playing any burst; with two playing (kMaxBurstVoices), bursts stamped 7
        // and 9, the voice stamped 7 is returned.
        if (!first_started || line->started < first_started->started)
            first_started = line;
    }
    return playing >= kMaxBurstVoices ? first_started : nullptr;
}

void SoundManager::Stop(u32 id) {
    if (!lines)
        return;
    for (u32 i = 0; i < kSoundLines; ++i)
        if (lines[i]->sound_id == id)
            lines[i]->Stop();
}

void SoundManager::StopSounds() {
    if (!lines)
        return;
    for (u32 i = 0; i < kSoundLines; ++i)
        lines[i]->Stop();
}

void SoundManager::ApplyVolumes() {
    if (!lines)
        return;
    for (u32 i = 0; i < kSoundLines; ++i)
        lines[i]->UpdateVolume();
}

void SoundManager::SetVolume(u32 id, float volume) {
    Sound* effect = GetSoundByID(id);
    if (!effect)
        return;
    effect->SetVolume(volume);
    ApplyVolumes();
}

void SoundManager::SetMasterVolume(float volume) {
    // Clamped here, so the product in UpdateVolume stays within 0..1.
    master_volume = volume < 0.0f ? 0.0f : (volume > 1.0f ? 1.0f : volume);
    UpdateVolume();
}

void SoundManager::SetSettingVolume(float volume) {
    setting_volume = volume < 0.0f ? 0.0f : (volume > 1.0f ? 1.0f : volume);
    UpdateVolume();
}

void SoundManager::UpdateVolume() {
    SoundLine::master_volume = master_volume * setting_volume;
    ApplyVolumes();
}

void SoundManager::ClearSounds() {
    StopSounds();
    for (Sound* s : sounds)
        s->Delete();
    sounds.Clear();
}

void SoundManager::Sleep() {
    // Stopping detaches every buffer, so the Delete calls below can free them.
    StopSounds();
    // The buffers go while the context is still current (without one the
    // audio library cannot delete them); the registry rebuilds them from
    // their files at wake-up.
    for (Sound* s : sounds)
        s->Delete();
    if (context) {
        // WakeUp reverses these two steps in the opposite order.
        alcMakeContextCurrent(nullptr);
        alcSuspendContext(Context(context));
    }
}

void SoundManager::WakeUp() {
    if (context) {
        alcMakeContextCurrent(Context(context));
        alcProcessContext(Context(context));
    }
    UpdateVolume();
}

void SoundManager::Update() {
    // After one report of a lost device, nothing is queried again.
    if (!device || reported_disconnect)
        return;
    // Starts as ALC_TRUE, so only an explicit ALC_FALSE from the library counts as lost.
    ALCint connected = ALC_TRUE;
    alcGetIntegerv(Device(device), ALC_CONNECTED, 1, &connected);
    if (connected == ALC_FALSE) {
        reported_disconnect = true;
        std::fprintf(stderr, "zubrik: the audio device was lost; playing on without sound\n");
    }
}

}  // namespace KX
