// KX::Sound — the payload of a "sounds" resource: one effect decoded whole
// into one audio-library buffer; KX::SoundLine — one of the sound manager's
// voices.
//
// A Sound is built by the resource registry from its file (RIFF WAVE or Ogg
// Vorbis, see wave_reader.h) with the resource parameters "volume",
// "loop", "keepplaying" and "burst". When no audio device is open the file is still
// checked, but no buffer is made: the effect counts as created and plays
// silently. Delete() gives the buffer back; the object stays and can be
// built again from its file (the registry does so on wake-up).
//
// Gains handed to the audio library are clamped to 0..1 when they are set:
// a voice plays at SoundLine::master_volume (the manager's master volume
// times the "sound" setting) times the effect's volume.
#pragma once

#include "engine/foundation/ref_counting.h"
#include "engine/foundation/tstring.h"
#include "engine/foundation/types.h"
#include "engine/foundation/vector.h"

namespace KX {

class FileData;
class ResourceParameter;

class Sound : public RefCounting {
public:
    explicit Sound(u32 resource_id);
    ~Sound() override;

    // The effect can be played: decoded into a buffer (or checked, without a
    // device).
    bool IsCreated() const { return created; }
    // Reads "volume" (a decimal fraction), "loop", "keepplaying" and "burst"
    // ("true").
    void ApplyParameters(const ResourceParameter* parameters, unsigned count);
    // Decodes `file` (Ogg Vorbis by its ".ogg" name, anything else as WAVE)
    // into a new buffer, replacing the old one. False when the file is
    // refused; LoadError() then says why (the sound manager reports it).
    bool CreateFromData(const FileData& file);
    // Why the last CreateFromData failed, in a few words; "" after success.
    const char* LoadError() const { return load_error.c_str(); }
    // The effect volume (not clamped here; voices clamp the product).
    void SetVolume(float new_volume) { volume = new_volume; }
    // Gives back the buffer; IsCreated() is false afterwards.
    void Delete();
    // Resource sleep: the same as Delete.
    void Sleep() { Delete(); }

    float volume = 1.0f;
    u32 id;
    bool loop = false;
    bool single_instance = false;  // a new start is ignored while a voice plays it
    // A long broadband effect (an explosion) that would cover the music if
    // several sounded at once: the sound manager lets only kMaxBurstVoices
    // bursts play together.
    bool burst = false;
    unsigned buffer = 0;           // audio-library buffer name, 0 = none
    u32 duration_ms = 0;           // length of the decoded samples

private:
    bool created = false;
    TString load_error;
};

// One voice. Holds one audio-library source for its whole life.
class SoundLine {
public:
    SoundLine();
    ~SoundLine();
    SoundLine(const SoundLine&) = delete;
    SoundLine& operator=(const SoundLine&) = delete;

    // Starts `effect` on this voice at `position` (null: the origin),
    // cutting off whatever played before.
    void Play(Sound* effect, const Vector3D<float>* position);
    // Stops the source and forgets the effect.
    void Stop();
    bool IsPlaying() const;
    // Seconds of the effect played so far on this voice; 0 when none plays.
    float PlayedSeconds() const;
    // Re-applies master_volume times the effect's volume.
    void UpdateVolume();

    u32 sound_id = 0;         // effect last started here, 0 = none
    Sound* sound = nullptr;   // that effect; not owned
    u32 started = 0;          // the manager's start count when it started here
    unsigned source = 0;      // audio-library source name

    // The manager's master volume times the "sound" setting.
    static float master_volume;
};

}  // namespace KX
