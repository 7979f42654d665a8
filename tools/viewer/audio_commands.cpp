/*
 * Plays one sound or song resource without a window and returns an exit status. Each command first
 * builds a WaveOutput, then opens the process-wide registry with the audio and music types, starts
 * a SoundManager for the device, prints the resource's properties and polls until playback stops
 * or the time from Limit runs out. Teardown is the same on success and failure: the manager's
 * UnInit, then the registry's Clear. The temporary OpenAL Soft configuration is removed when
 * WaveOutput goes out of scope on return.
 */
#include "tools/viewer/audio_commands.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <unistd.h>

#include "engine/audio/audio_resources.h"
#include "engine/audio/music_manager.h"
#include "engine/audio/sound_manager.h"
#include "engine/foundation/hash.h"
#include "engine/resources/render_resources.h"
#include "engine/resources/resources.h"

namespace Viewer {

namespace {

// Longest play of something that loops when --time is not given (seconds).
constexpr float kDefaultLoopSeconds = 10.0f;
// The whole run is never longer than this (seconds).
constexpr float kMaxSeconds = 600.0f;

// Truncates to whole microseconds: Wait(0.01) sleeps 10000 microseconds.
void Wait(double seconds) {
    std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long>(seconds * 1e6)));
}

// Seconds of wall-clock time since `start`.
double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Sends the device's output to `wav` (16-bit stereo, 44.1 kHz). Must run
// before the first audio call of the process. The configuration lives in a
// temporary file removed by the destructor.
class WaveOutput {
public:
    // An empty path, a failed mkstemp or a short write leaves the environment untouched, so
    // playback goes to the default device.
    explicit WaveOutput(const std::string& wav) {
        if (wav.empty())
            return;
        // mkstemp rewrites the trailing six X characters in place, so the name must be a writable
        // array ending in them.
        char name[] = "/tmp/zubrik-viewer-alsoft-XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0)
            return;
        // Set before writing so the destructor removes the file even when the write below fails.
        config = name;
        const std::string text = "[general]\ndrivers=wave\nfrequency=44100\nchannels=stereo\nsample-type=int16\n"
                                 "[wave]\nfile=" + wav + "\n";
        const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        close(fd);
        if (!written)
            return;
        // Overwrites any ALSOFT_CONF already set; dropping ALSOFT_DRIVERS keeps a driver list in
        // the environment from taking precedence over drivers=wave.
        setenv("ALSOFT_CONF", config.c_str(), 1);
        unsetenv("ALSOFT_DRIVERS");
    }
    ~WaveOutput() {
        if (!config.empty())
            std::remove(config.c_str());
    }

private:
    // Path of the temporary configuration file; empty when none was created.
    std::string config;
};

// The registry on the viewer's resource folder, with the audio types.
bool OpenRegistry(const ViewerOptions& options) {
    KX::Resources* registry = KX::Resources::Access();
    registry->SetResourceFolder(options.res_dir.c_str());
    KX::RegisterAudioResources(*registry);
    KX::RegisterMusicResources(*registry);
    // There is no window, so the viewport size passed is 0 x 0.
    if (!registry->Initialize(0, 0)) {
        std::fprintf(stderr, "zubrik-viewer: cannot read %sres.xml\n", options.res_dir.c_str());
        return false;
    }
    return true;
}

// How long to wait, in seconds: --time 30 gives 30, --time 900 gives 600; without --time a looping
// resource gets 10 and any other gets 600, its own end usually stopping the wait earlier.
float Limit(const ViewerOptions& options, bool loops) {
    if (options.time > 0.0f)
        return options.time < kMaxSeconds ? options.time : kMaxSeconds;
    return loops ? kDefaultLoopSeconds : kMaxSeconds;
}

}  // namespace

// Exit status 1 for a wrong argument count, 2 when the registry or the sound cannot be loaded, 3
// when the device does not start.
int RunSoundCommand(const std::vector<std::string>& args, const ViewerOptions& options) {
    if (args.size() != 1) {
        std::fprintf(stderr, "zubrik-viewer: usage: sound NAME\n");
        return 1;
    }
    WaveOutput output(options.wav);
    if (!OpenRegistry(options))
        return 2;
    KX::SoundManager sounds;
    if (!sounds.Init())
        return 3;
    sounds.SetMasterVolume(1.0f);
    // Sounds are looked up by the hash of their name; an ID that loaded nothing yields a null
    // Sound.
    const KX::u32 id = sounds.ActivateSoundResource(KX::GenerateHashFromString(args[0].c_str()));
    KX::Sound* sound = sounds.GetSoundByID(id);
    if (!sound) {
        std::fprintf(stderr, "zubrik-viewer: no sound \"%s\" that loads in res.xml\n", args[0].c_str());
        sounds.UnInit();
        KX::Resources::Access()->Clear();
        return 2;
    }
    std::printf("sound %s\n  duration %.3f s\n  volume %.2f\n  loop %s\n  keepplaying %s\n", args[0].c_str(),
                sound->duration_ms / 1000.0, sound->volume, sound->loop ? "yes" : "no",
                sound->single_instance ? "yes" : "no");
    std::fflush(stdout);
    sounds.Play(id);
    const float limit = Limit(options, sound->loop);
    const auto start = std::chrono::steady_clock::now();
    while (Since(start) < limit && sounds.Line(0)->IsPlaying())
        Wait(0.01);
    Wait(0.05);  // the device's last period reaches the output
    sounds.UnInit();
    KX::Resources::Access()->Clear();
    return 0;
}

int RunMusicCommand(const std::vector<std::string>& args, const ViewerOptions& options) {
    if (args.size() != 1) {
        std::fprintf(stderr, "zubrik-viewer: usage: music NAME\n");
        return 1;
    }
    WaveOutput output(options.wav);
    if (!OpenRegistry(options))
        return 2;
    // The sound manager owns the device the songs play on.
    KX::SoundManager device;
    if (!device.Init())
        return 3;
    KX::MusicManager music;
    music.SetMasterVolume(1.0f);
    const KX::u32 id = music.ActivateMusicResource(args[0].c_str());
    // A song that is not an OpenAL song makes the cast null and is reported like a missing one.
    auto* song = dynamic_cast<KX::Song_OpenAL*>(music.GetSongByID(id));
    // Kept rather than returned early so the cleanup below runs on both paths.
    int status = 0;
    if (!song || !song->IsCreated()) {
        std::fprintf(stderr, "zubrik-viewer: no song \"%s\" that plays in res.xml\n", args[0].c_str());
        status = 2;
    } else {
        std::printf("music %s\n  %s, %d Hz\n  loop %s\n  rewind %s\n", args[0].c_str(),
                    song->IsStereo() ? "stereo" : "mono", song->frequency, song->loop ? "yes" : "no",
                    song->rewind ? "yes" : "no");
        std::fflush(stdout);
        music.Play(id);
        const float limit = Limit(options, song->loop);
        // The frame loop of the game: one update per 1/60 s.
        const auto start = std::chrono::steady_clock::now();
        // Each pass calls Update once, as a game frame would; the loop ends at the limit or when
        // the song clears its playing flag.
        while (Since(start) < limit && song->playing) {
            music.Update();
            Wait(1.0 / 60.0);
        }
        std::printf("  buffers filled %u\n", song->refills);
    }
    // Songs are cleared before the device they play on is shut down, then the registry's payloads
    // are dropped.
    music.ClearSongs();
    device.UnInit();
    KX::Resources::Access()->Clear();
    return status;
}

}  // namespace Viewer
