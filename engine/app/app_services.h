// Interfaces through which the application framework drives the engine
// services that live in other subsystems: sound effects, music, the locale
// tables, the tutorial overlay, the score tables, the update check and the
// screen layouts.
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

#include "engine/foundation/types.h"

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
    // Re-reads the volume setting ("sound").
    virtual void UpdateVolume() = 0;
    // The sound resource `name`, activated; null when it does not exist.
    // The sound stays valid while the resource lives.
    virtual Sound* ActivateSoundResource(const char* name) = 0;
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
    // Re-reads the volume setting ("music").
    virtual void UpdateVolume() = 0;
};

// Locale tables.
class LocaleService {
public:
    virtual ~LocaleService() = default;
    // Re-reads the tables for the language in the settings.
    virtual void Refresh() = 0;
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
};

// Check for a newer program version.
class UpdateCheckService {
public:
    virtual ~UpdateCheckService() = default;
    virtual bool AllowUpdateCheck() = 0;
    virtual bool IsUpToDateQuick() = 0;
    // Starts installing an update; true when the program should end for it.
    virtual bool TriggerUpdate() = 0;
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
    TutorialService* tutorials = nullptr;
    LeaderboardService* leaderboards = nullptr;
    UpdateCheckService* update_check = nullptr;
    LayoutLoader layout_loader = nullptr;
};

}  // namespace KX
