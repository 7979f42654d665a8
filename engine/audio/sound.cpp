/*
 * Turns an effect file into one audio-library buffer and plays it on voices that each own one
 * source. CreateFromData checks and decodes the file image, records the duration, and only then
 * uploads the samples, so without a current context the effect is still checked and counts as
 * created, with buffer 0. SoundLine::Play binds an effect's buffer to its source and sets looping
 * and gain. The gain is always the shared static master_volume times the effect volume, clamped
 * when applied, so UpdateVolume must run after either value changes.
 */
#include "engine/audio/sound.h"

#include <cstdio>
#include <cstdlib>

#include <AL/al.h>
#include <AL/alc.h>

#include "engine/audio/wave_reader.h"
#include "engine/foundation/files.h"
#include "engine/foundation/hash.h"
#include "engine/foundation/resource_parameter.h"

namespace KX {

namespace {

// Example: master 0.8 times effect volume 1.5 gives 1.2, applied as 1.0.
float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

}  // namespace

float SoundLine::master_volume = 1.0f;

Sound::Sound(u32 resource_id) : id(resource_id) {}

Sound::~Sound() { Delete(); }

void Sound::ApplyParameters(const ResourceParameter* parameters, unsigned count) {
    // Null parameters leave every default in place; unknown names are ignored.
    if (!parameters)
        return;
    for (unsigned i = 0; i < count; ++i) {
        const ResourceParameter& p = parameters[i];
        switch (p.name_hash) {
        case HashOf("volume"):
            // atof yields 0 for text that is not a number, which mutes the effect; no range check
            // here.
            volume = static_cast<float>(std::atof(p.value.c_str()));
            break;
        case HashOf("loop"):
            // Compared by hash, so only the exact value "true" sets the flag and any other value
            // clears it.
            loop = p.value_hash == HashOf("true");
            break;
        case HashOf("keepplaying"):
            single_instance = p.value_hash == HashOf("true");
            break;
        case HashOf("burst"):
            burst = p.value_hash == HashOf("true");
            break;
        default:
            break;
        }
    }
}

bool Sound::CreateFromData(const FileData& file) {
    // Freed first, so a failed rebuild leaves no old buffer and IsCreated() false.
    Delete();
    PcmView pcm;
    const PcmError error = file.type == FileType::OGG ? DecodeOggSound(file.data, file.size, pcm)
                                                      : ReadWave(file.data, file.size, pcm);
    load_error.Clear();
    if (error) {
        load_error = error;
        return false;
    }
    const u32 frame = pcm.channels * (pcm.bits / 8);
    // Example: 176400 bytes of 16-bit stereo (4-byte frames) at 44100 Hz is 44100 frames, 1000 ms.
    // The u64 keeps frames times 1000 from wrapping; frame is never 0 because both readers accept
    // only 1 or 2 channels of 8 or 16 bits.
    duration_ms = static_cast<u32>(u64(pcm.size / frame) * 1000u / pcm.rate);
    if (!alcGetCurrentContext()) {
        created = true;  // no device: the effect plays silently
        return true;
    }
    ALenum format;
    if (pcm.channels == 1)
        format = pcm.bits == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
    else
        format = pcm.bits == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
    // Clears any pending error so the check below sees only alGenBuffers' own.
    alGetError();
    ALuint name = 0;
    alGenBuffers(1, &name);
    if (alGetError() != AL_NO_ERROR || name == 0) {
        load_error = "no audio buffer";
        return false;
    }
    alBufferData(name, format, pcm.samples, static_cast<ALsizei>(pcm.size), static_cast<ALsizei>(pcm.rate));
    if (alGetError() != AL_NO_ERROR) {
        // The generated name is given back, and `buffer` stays 0.
        alDeleteBuffers(1, &name);
        load_error = "the audio library refused the samples";
        return false;
    }
    buffer = name;
    created = true;
    return true;
}

void Sound::Delete() {
    if (buffer) {
        ALuint name = buffer;
        alDeleteBuffers(1, &name);
        buffer = 0;
    }
    created = false;
}

SoundLine::SoundLine() {
    ALuint name = 0;
    alGenSources(1, &name);
    source = name;
    // A failed alGenBuffers leaves source 0; every other method then skips the library calls.
    if (source) {
        alSourcef(source, AL_PITCH, 1.0f);
        alSourcef(source, AL_GAIN, 1.0f);
        alSourcef(source, AL_REFERENCE_DISTANCE, 1.0f);
    }
}

SoundLine::~SoundLine() {
    if (source) {
        alSourceStop(source);
        ALuint name = source;
        alDeleteSources(1, &name);
    }
}

void SoundLine::Play(Sound* effect, const Vector3D<float>* position) {
    sound = effect;
    if (!source)
        return;
    alSourceStop(source);
    // Detaches the previous buffer, so a silent effect leaves nothing from the last effect on this
    // source.
    alSourcei(source, AL_BUFFER, 0);
    const Vector3D<float> at = position ? *position : Vector3D<float>();
    alSource3f(source, AL_POSITION, at.x, at.y, at.z);
    // Silent effect: the source stays stopped without a buffer, so IsPlaying() is false, but
    // sound_id still records the start.
    if (!effect->buffer) {
        sound_id = effect->id;  // silent effect (no device when it was made)
        return;
    }
    alSourcei(source, AL_BUFFER, static_cast<ALint>(effect->buffer));
    alSourcei(source, AL_LOOPING, effect->loop ? AL_TRUE : AL_FALSE);
    alSourcef(source, AL_GAIN, Clamp01(master_volume * effect->volume));
    alSourcePlay(source);
    sound_id = effect->id;
}

void SoundLine::Stop() {
    if (source) {
        alSourceStop(source);
        // Detaching lets Sound::Delete free the buffer, which the library refuses while a source
        // uses it.
        alSourcei(source, AL_BUFFER, 0);
    }
    sound = nullptr;
    sound_id = 0;
}

bool SoundLine::IsPlaying() const {
    if (!source)
        return false;
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

float SoundLine::PlayedSeconds() const {
    if (!IsPlaying())
        return 0.0f;
    ALfloat seconds = 0.0f;
    alGetSourcef(source, AL_SEC_OFFSET, &seconds);
    return seconds;
}

void SoundLine::UpdateVolume() {
    if (source && sound)
        alSourcef(source, AL_GAIN, Clamp01(master_volume * sound->volume));
}

}  // namespace KX
