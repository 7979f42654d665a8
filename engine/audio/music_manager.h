// KX::MusicManager — the songs of the current screen.
//
// Songs are entries of the "music" group of "res.xml"; the registry only
// describes them (file name and parameters) and the manager creates a
// KX::Song_Ogg per activated identifier, in activation order, holding one
// reference each until the song is removed or ClearSongs (at a change of
// top-level state unless the state keeps its music). Every song plays at
// its own volume (SetMusicVolume, 1 until set) times the master volume
// times the "music" setting. Update() must run every
// frame (and during long loads) to keep the playing songs fed.
//
// Main thread only.
#pragma once

#include "engine/app/app_services.h"
#include "engine/audio/song.h"
#include "engine/foundation/array.h"
#include "engine/foundation/types.h"

namespace KX {

class Resources;

class MusicManager : public MusicService {
public:
    // Finds song descriptors in `registry` (null: Resources::Access()).
    explicit MusicManager(Resources* registry = nullptr);
    ~MusicManager() override;
    MusicManager(const MusicManager&) = delete;
    MusicManager& operator=(const MusicManager&) = delete;

    bool Init() { return true; }
    void UnInit() { ClearSongs(); }

    // `id` when a song with it is listed (created or not: a song whose file
    // is missing or broken is listed but stays silent); 0 for an unknown
    // identifier or a ".mod" file.
    u32 ActivateMusicResource(u32 id);
    u32 ActivateMusicResource(const char* name);
    Song* GetSongByID(u32 id) const;
    Song* GetSongByIndex(u32 index) const { return index < songs.count ? songs[index] : nullptr; }

    // Starts song `id` at the master volume (from the start when it rewinds).
    void Play(u32 id);
    // `id` 0: every song; a song with `rewind` always releases.
    void Stop(u32 id, bool release);
    void RemoveSongByIndex(u32 index);

    // MusicService.
    u32 ActivateMusic(u32 id) override { return ActivateMusicResource(id); }
    void PlayMusic(u32 id) override { Play(id); }
    void StopMusic(u32 id, bool release) override { Stop(id, release); }
    void SetMusicVolume(u32 id, float volume) override;
    void ClearSongs() override;
    void SetMasterVolume(float volume) override;
    void SetSettingVolume(float volume) override;
    // Every song's gain again: master volume, its share, the setting.
    void UpdateVolume();
    void Sleep() override;
    void WakeUp() override;
    void Update() override;

    Array<Song*, DeletePolicy_Release> songs;
    float master_volume = 1.0f;
    float setting_volume = 1.0f;  // the "music" setting, 0..1

private:
    Resources* resources;
};

}  // namespace KX
