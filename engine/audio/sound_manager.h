// KX::SoundManager — sound effects on eight voices through the audio
// library's default device.
//
// Effects are resources ("sounds" group of "res.xml"); the manager keeps a
// reference to each effect it activated until ClearSounds (at every change
// of top-level state). Play picks a voice round-robin from `next_line`: the
// first idle voice, or, when all eight are busy, the voice just before the
// cursor's starting position (the eighth visited). An effect marked
// single-instance is not started again while a voice still plays it.
//
// Mixing rule for bursts (effects with the parameter "burst": explosions,
// long broadband noise that covers the music while it lasts): at most
// kMaxBurstVoices of them sound at once; another burst takes the voice of the
// burst that started first; and a burst started again within
// kBurstMergeSeconds of its last start (several bricks in one frame) is the
// same sound, not twice as loud: that start is dropped. Together with the
// bursts' own lower volume in res.xml this keeps the music audible through a
// chain of explosions.
//
// Without an audio device (Init failed) the manager has no voices: effects
// still activate, Play does nothing, and the failure is reported once on
// standard error. A device that disconnects while the game runs is reported
// once too; the game goes on silently.
//
// Ownership: the manager owns its voices, the context and the device; each
// entry of `sounds` holds one reference. Main thread only.
#pragma once

#include "engine/app/app_services.h"
#include "engine/audio/sound.h"
#include "engine/foundation/array.h"
#include "engine/foundation/types.h"
#include "engine/foundation/vector.h"

namespace KX {

class Resources;

constexpr u32 kSoundLines = 8;
constexpr u32 kMaxBurstVoices = 2;
constexpr float kBurstMergeSeconds = 0.05f;

class SoundManager : public SoundService {
public:
    // Activates effects through `registry` (null: Resources::Access()).
    explicit SoundManager(Resources* registry = nullptr);
    ~SoundManager() override;
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    // Opens the default device and a context, makes it current and creates
    // the voices. False (no voices, one message) when there is no device.
    bool Init();
    // ClearSounds, then destroys the voices, the context and the device.
    void UnInit();
    // True while voices exist (a device is open).
    bool HasDevice() const { return lines != nullptr; }

    // The identifier `id` when the effect is (or could now be) activated,
    // else 0.
    u32 ActivateSoundResource(u32 id);
    // SoundService: the effect of resource `name`, activated; null when it
    // does not exist or cannot be loaded. Valid until ClearSounds.
    Sound* ActivateSoundResource(const char* name) override;
    Sound* GetSoundByID(u32 id) const;

    // Starts an activated effect (see the top of this header); `position`
    // null means the origin. Unknown identifiers do nothing.
    void Play(u32 id, const Vector3D<float>* position = nullptr);
    // Stops every voice playing `id`.
    void Stop(u32 id);
    void StopSounds();
    // Sets the effect's volume and re-applies every voice's gain.
    void SetVolume(u32 id, float volume);

    // SoundService.
    u32 ActivateSound(u32 id) override { return ActivateSoundResource(id); }
    void PlaySound(u32 id) override { Play(id, nullptr); }
    void PlaySoundAt(u32 id, const Vector3D<float>& position) override { Play(id, &position); }
    void StopSound(u32 id) override { Stop(id); }
    void SetMasterVolume(float volume) override;
    void SetSettingVolume(float volume) override;
    // The effects' master gain again: master volume times the setting.
    void UpdateVolume();
    void ClearSounds() override;
    void Sleep() override;
    void WakeUp() override;
    void Update() override;

    // Voice `index` (< kSoundLines), or null without a device.
    SoundLine* Line(u32 index) const { return lines ? lines[index] : nullptr; }

    u32 next_line = 0;
    u32 start_count = 0;  // effects started so far (SoundLine::started)
    Array<Sound*, DeletePolicy_Release> sounds;
    float master_volume = 1.0f;
    float setting_volume = 1.0f;  // the "sound" setting, 0..1

private:
    void ApplyVolumes();
    // The voice a new burst takes when kMaxBurstVoices bursts play already
    // (the one that started first); null when there is room.
    SoundLine* BurstVoiceToReuse() const;
    // True when a voice started the burst `id` less than kBurstMergeSeconds ago.
    bool BurstJustStarted(u32 id) const;

    Resources* resources;
    SoundLine** lines = nullptr;  // kSoundLines owned voices, or null
    void* context = nullptr;      // ALCcontext*
    void* device = nullptr;       // ALCdevice*
    bool reported_disconnect = false;
};

}  // namespace KX
