/*
 * Keeps the current screen's songs as Song_Ogg objects, created on demand from registry
 * descriptors and looked up by a linear search over their identifiers. A song must be activated
 * before Play, Stop or SetMusicVolume, which ignore unknown identifiers. Each song's gain is
 * master_volume times its own mix, with the setting volume copied into every song. Sleep and
 * WakeUp pause and resume what was playing.
 */
#include "engine/audio/music_manager.h"

#include <new>

#include "engine/foundation/files.h"
#include "engine/foundation/hash.h"
#include "engine/resources/resources.h"

namespace KX {

MusicManager::MusicManager(Resources* registry) : resources(registry ? registry : Resources::Access()) {}

MusicManager::~MusicManager() { ClearSongs(); }

Song* MusicManager::GetSongByID(u32 id) const {
    for (Song* s : songs)
        if (s->id == id)
            return s;
    return nullptr;
}

u32 MusicManager::ActivateMusicResource(u32 id) {
    // An identifier already listed is returned at once, so activating it twice never creates a
    // second song.
    if (GetSongByID(id))
        return id;
    Resource* descriptor = resources->Find(id);
    if (!descriptor)
        return 0;
    // A descriptor whose file is a MOD yields 0 and no song.
    if (FileTypeFromFileName(descriptor->file_name) == FileType::MOD)
        return 0;
    Song_Ogg* song = new (std::nothrow) Song_Ogg(id);
    if (!song)
        return 0;
    song->ApplyParameters(descriptor->parameters, kResourceParameterSlots);
    song->file_name = descriptor->file_name;
    song->setting_volume = setting_volume;
    // Create's result is not checked: a song whose file fails to open stays listed and silent.
    song->Create();
    if (!songs.Add(song)) {
        song->Release();
        return 0;
    }
    return id;
}

u32 MusicManager::ActivateMusicResource(const char* name) {
    return ActivateMusicResource(GenerateHashFromString(name ? name : ""));
}

void MusicManager::Play(u32 id) {
    Song* song = GetSongByID(id);
    if (!song)
        return;
    // A rewinding song is stopped with release first, so it plays from its start.
    if (song->rewind)
        song->Stop(true);
    song->SetVolume(master_volume * song->mix);
    song->Play();
    // Every song's gain is applied again, not only the gain of the song just started.
    for (Song* s : songs)
        s->SetVolume(master_volume * s->mix);
}

void MusicManager::Stop(u32 id, bool release) {
    for (Song* s : songs)
        if (id == 0 || s->id == id)
            s->Stop(release || s->rewind);
}

void MusicManager::SetMusicVolume(u32 id, float volume) {
    Song* song = GetSongByID(id);
    if (!song)
        return;
    // Clamped to 0..1: 1.5 becomes 1, and with master_volume 0.5 the gain sent is 0.5.
    song->mix = volume < 0.0f ? 0.0f : (volume > 1.0f ? 1.0f : volume);
    song->SetVolume(master_volume * song->mix);
}

void MusicManager::RemoveSongByIndex(u32 index) {
    if (index >= songs.count)
        return;
    Song* song = songs[index];
    song->Delete();
    songs.RemoveAt(index);
    song->Release();
}

void MusicManager::ClearSongs() {
    for (Song* s : songs)
        s->Delete();
    songs.Clear();
}

void MusicManager::SetMasterVolume(float volume) {
    master_volume = volume < 0.0f ? 0.0f : (volume > 1.0f ? 1.0f : volume);
    UpdateVolume();
}

void MusicManager::SetSettingVolume(float volume) {
    setting_volume = volume < 0.0f ? 0.0f : (volume > 1.0f ? 1.0f : volume);
    UpdateVolume();
}

void MusicManager::UpdateVolume() {
    for (Song* s : songs) {
        s->setting_volume = setting_volume;
        s->SetVolume(master_volume * s->mix);
    }
}

void MusicManager::Sleep() {
    for (Song* s : songs) {
        // Records which songs were playing, so that WakeUp restarts only those; Stop(false) pauses
        // the song and keeps its stream position.
        s->was_playing = s->playing;
        s->Stop(false);
    }
}

void MusicManager::WakeUp() {
    for (Song* s : songs)
        if (s->was_playing)
            s->Play();
    for (Song* s : songs)
        s->SetVolume(master_volume * s->mix);
}

void MusicManager::Update() {
    for (Song* s : songs)
        s->Update();
}

}  // namespace KX
