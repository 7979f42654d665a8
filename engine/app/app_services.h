// Interfaces through which the application framework drives the engine
// services that live in other subsystems: sound effects, music, the locale
// tables, particle effects, the tutorial overlay, the score tables, the update
// check and the screen layouts.
//
// The game manager and the game states only talk to these services through
// the operations below. A subsystem provides its service by implementing the
// interface (its manager class derives from it) and handing an instance to
// GameManager::AttachServices. A service that is absent (null) is skipped at
// every call site, so the framework runs with any subset of them, and tests
// attach fakes to observe the calls.
//
// Ownership: the framework never deletes a service object; whoever attaches
// one keeps it alive until it is detached or the game manager is destroyed.
// Layout objects created through a LayoutLoader belong to their creator
// (a game state owns the layouts in its slots).
#pragma once

#include "engine/foundation/tstring.h"
#include "engine/foundation/types.h"
#include "engine/foundation/vector.h"

namespace KX {

class Input;
class Sound;

// Sound effects on the mixer's voices.
class SoundService {
public:
    virtual ~SoundService() = default;
    // Once per frame, from the game manager's Update.
    virtual void Update() = 0;
    // Stops and forgets every playing sound (leaving a top-level state).
    virtual void ClearSounds() = 0;
    // Releases / re-acquires what is held in the audio library.
    virtual void Sleep() = 0;
    virtual void WakeUp() = 0;
    // Master volume factor 0..1.
    virtual void SetMasterVolume(float volume) = 0;
    // The volume setting ("sound", 0..1) as the settings store read it; the
    // effects play at it times the master volume.
    virtual void SetSettingVolume(float volume) = 0;
    // The sound resource `name`, activated; null when it does not exist.
    // The sound stays valid while the resource lives.
    virtual Sound* ActivateSoundResource(const char* name) = 0;
    // Activates the sound resource whose identifier is `id` (the hash of its
    // name) and keeps it until ClearSounds. Returns `id`, or 0 when the
    // resource does not exist or cannot be loaded. Activating an already
    // activated sound only returns `id`. Layouts call this when they are
    // compiled, so that playing later does not load from disk.
    virtual u32 ActivateSound(u32 id) = 0;
    // Plays the activated sound `id` once at the listener's position. An id
    // that was not activated (or 0) plays nothing.
    virtual void PlaySound(u32 id) = 0;
    // The same at `position` (listener space: x right, y up, z towards the
    // listener); a service without positions plays it at the listener.
    virtual void PlaySoundAt(u32 id, const Vector3D<float>& position) {
        (void)position;
        PlaySound(id);
    }
    // Stops every voice playing `id` (looping sounds play until then).
    virtual void StopSound(u32 id) { (void)id; }
};

// Streamed music.
class MusicService {
public:
    virtual ~MusicService() = default;
    // Refills the stream buffers; called every frame and during long loads.
    virtual void Update() = 0;
    // Stops and forgets every song.
    virtual void ClearSongs() = 0;
    virtual void Sleep() = 0;
    virtual void WakeUp() = 0;
    virtual void SetMasterVolume(float volume) = 0;
    // The volume setting ("music", 0..1) as the settings store read it; the
    // songs play at it times the master volume and their own share.
    virtual void SetSettingVolume(float volume) = 0;
    // Makes the music resource whose identifier is `id` (the hash of its
    // name) known, ready to play, without starting it; it stays known until
    // ClearSongs. Returns `id`, or 0 when no such resource exists or its
    // format is not supported. Activating a known song only returns `id`.
    virtual u32 ActivateMusic(u32 id) = 0;
    // Starts (or resumes) the known song `id`; an unknown id (or 0) does
    // nothing. Other songs keep playing: layouts stop them first when a
    // screen changes its music.
    virtual void PlayMusic(u32 id) = 0;
    // Stops the song `id`, or every song when `id` is 0. With `release`
    // the song also goes back to its beginning.
    virtual void StopMusic(u32 id, bool release) = 0;
    // The known song `id`'s own volume, 0..1 (clamped; 1 until set): it
    // plays at this times the master volume and the "music" setting, from
    // now on. Cross-fades between two songs set it every frame. Unknown ids
    // are ignored.
    virtual void SetMusicVolume(u32 id, float volume) {
        (void)id;
        (void)volume;
    }
};

// Locale tables.
class LocaleService {
public:
    virtual ~LocaleService() = default;
    // Re-reads the tables for the language in the settings.
    virtual void Refresh() = 0;
    // Resolves a text as the screens write it: a text not starting with "%"
    // is a literal and comes back unchanged; "%%" followed by more is the
    // literal text after the first "%"; "%" and a key name gives that key's
    // translation in the current language (empty when the key is unknown).
    // The reference stays valid until the next call on this service or the
    // next Refresh.
    virtual const TString& GetByName(const char* text) = 0;
    // The translation of the key `name` itself (no "%" handling); empty when
    // the key is unknown. Same lifetime as GetByName's result.
    virtual const TString& GetByNameDirect(const char* name) = 0;
};

// One running instance of a particle effect, owned by whoever created it
// (delete it before the ParticleService that made it goes away). Positions
// are in the coordinates of the drawing that follows (a layout draws it in
// layout units); times are seconds.
class ParticleEffectInstance {
public:
    virtual ~ParticleEffectInstance() = default;
    // Advances every emitter by `dt` seconds (dt >= 0).
    virtual void Update(float dt) = 0;
    // Draws the living particles with the current render state's matrices.
    // Leaves face culling, depth test and depth writes off.
    virtual void Render() = 0;
    // Where new particles are born from now on.
    virtual void SetPosition(float x, float y, float z) = 0;
    // Opacity factor 0..1 applied to every particle when drawn.
    virtual void SetMasterAlpha(float alpha) = 0;
    // Starts spawning; living particles stay.
    virtual void Play() = 0;
    // Starts over: unless `keep_particles`, the living particles go; the
    // emitters' start delays count again.
    virtual void Restart(bool keep_particles) = 0;
    // true: spawning resumes; false: spawning stops and the living particles
    // run out.
    virtual void ActivateSpawn(bool on) = 0;
};

// Particle effects described by resources of the "particles" group.
class ParticleService {
public:
    virtual ~ParticleService() = default;
    // A new instance of the effect resource whose identifier is `id` (the
    // hash of its name), loaded but not spawning until Play, Restart or
    // ActivateSpawn(true). Null when no such resource exists or it cannot be
    // loaded. The caller owns the result.
    virtual ParticleEffectInstance* CreateEffect(u32 id) = 0;
};

// The idle tutorial overlay and its stored progress ("tutorials.dat").
class TutorialService {
public:
    virtual ~TutorialService() = default;
    virtual void Load() = 0;
    virtual void Save() = 0;
    // Per frame; `dt` in seconds.
    virtual void Update(float dt, Input* input) = 0;
    virtual void Render() = 0;
    // Hides the tutorial being shown / forgets the queued ones.
    virtual void Dismiss() = 0;
    virtual void ClearQueue() = 0;
    virtual void ReloadLayouts() = 0;
    // A tutorial is on screen (it takes the layouts' input).
    virtual bool IsShowing() const = 0;
};

// Local score tables and their file "leaderboards.dat".
class LeaderboardService {
public:
    virtual ~LeaderboardService() = default;
    // Reads the file (a missing one leaves empty tables) and wakes the tables.
    virtual void LoadFile() = 0;
    // Writes the file.
    virtual void SaveFile() = 0;
    // Once per frame, before anything else of the frame: applies what came
    // back from the network since the last frame.
    virtual void Update() {}
    // The player is logged in to the online score service. Screens ask this
    // to show or hide their online parts; a table without an online service
    // answers false.
    virtual bool IsConnectedToOnlineService() const { return false; }
    // The last contact with the internet succeeded, as far as the score
    // service knows (no request is made). Without that knowledge: false.
    virtual bool IsInternetAvailable() const { return false; }
};

// Check for a newer program version.
class UpdateCheckService {
public:
    virtual ~UpdateCheckService() = default;
    virtual bool AllowUpdateCheck() = 0;
    virtual bool IsUpToDateQuick() = 0;
    // Starts installing an update; true when the program should end for it.
    virtual bool TriggerUpdate() = 0;
    // When a check found the program outdated: true, with the newer
    // version's number in `version` (0 when the service did not name it).
    virtual bool NewerVersion(u32& version) {
        (void)version;
        return false;
    }
};

class StateLayout;

// Creates a layout and reads `file` (relative to the resource folder) into
// it. `with_managers` binds it to the game manager's sound manager, music
// manager and score tables (state layouts); false makes a bare layout (the
// wake-up screen). Returns null when no layout can be made; the caller owns
// the result.
using LayoutLoader = StateLayout* (*)(const char* file, bool with_managers);

// The set of services handed to GameManager::AttachServices. Every member
// may be null.
struct AppServices {
    SoundService* sound = nullptr;
    MusicService* music = nullptr;
    LocaleService* locale = nullptr;
    ParticleService* particles = nullptr;
    TutorialService* tutorials = nullptr;
    LeaderboardService* leaderboards = nullptr;
    UpdateCheckService* update_check = nullptr;
    LayoutLoader layout_loader = nullptr;
};

}  // namespace KX
