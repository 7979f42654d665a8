// The game's explosions leave its music audible. The in-game song and the
// explosion effects play through OpenAL Soft's wave-file device, each at the
// gain the game gives it (the effect's volume from res.xml; the "sound" and
// "music" settings at 1): first two of each explosion overlapping (the most
// bursts the sound manager lets sound together), then the song. Over the
// explosions the level must stay well under the music's.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>

#include "engine/audio/music_manager.h"
#include "engine/audio/sound_manager.h"
#include "engine/foundation/hash.h"
#include "engine/foundation/settings.h"
#include "engine/resources/render_resources.h"
#include "engine/resources/resources.h"
#include "tests/engine/audio/audio_fixtures.h"

namespace {

const std::string kBuiltRes = ZUBRIK_BUILT_RES;
// 50 ms windows quieter than this (-50 dBFS) count as silence.
constexpr double kSilence = 0.003 * 32768.0;
// How far under the music's level the bursts must stay, in dB: broadband
// noise masks music far more than its level says.
constexpr double kBurstHeadroomDb = 6.0;
// Seconds each part of the render lasts.
constexpr double kBurstSeconds = 2.0;
constexpr double kMusicSeconds = 3.0;
// Seconds between the starts of the overlapping bursts.
constexpr double kBurstStagger = 0.2;

void Wait(double seconds) {
    std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long>(seconds * 1e6)));
}

// RMS of channel 0 over the 50 ms windows of [from, to) seconds that are
// not silent, in dBFS.
double ActiveDb(const KXTest::Capture& c, double from, double to) {
    const size_t window = static_cast<size_t>(c.rate / 20);
    double energy = 0;
    size_t counted = 0;
    for (size_t at = static_cast<size_t>(from * c.rate); at + window <= static_cast<size_t>(to * c.rate);
         at += window) {
        const double rms = c.Rms(at, at + window);
        if (rms > kSilence) {
            energy += rms * rms * window;
            counted += window;
        }
    }
    const double rms = counted ? std::sqrt(energy / counted) / 32768.0 : 1e-9;
    return 20.0 * std::log10(rms);
}

TEST(SoundMix, ExplosionsStayUnderTheMusic) {
    const std::string saved_sound = KX::Settings::Access()->Get("sound").c_str();
    const std::string saved_music = KX::Settings::Access()->Get("music").c_str();
    KX::Settings::Access()->Set("sound", "1");
    KX::Settings::Access()->Set("music", "1");
    KX::Resources registry;
    KX::RegisterAudioResources(registry);
    KX::RegisterMusicResources(registry);
    registry.SetResourceFolder(kBuiltRes.c_str());
    ASSERT_TRUE(registry.Initialize(0, 0));
    const char* const bursts[] = {"explode", "die"};
    {
        KX::SoundManager sounds(&registry);
        ASSERT_TRUE(sounds.Init());
        sounds.SetMasterVolume(1.0f);
        for (const char* id : bursts) {
            const KX::u32 sound = sounds.ActivateSoundResource(KX::GenerateHashFromString(id));
            ASSERT_NE(sound, 0u) << id;
            EXPECT_TRUE(sounds.GetSoundByID(sound)->burst) << id << " shares the bursts' voices";
            for (KX::u32 i = 0; i < KX::kMaxBurstVoices; ++i) {
                sounds.Play(sound);
                Wait(kBurstStagger);
            }
            Wait(kBurstSeconds - KX::kMaxBurstVoices * kBurstStagger);
        }
        KX::MusicManager music(&registry);
        music.SetMasterVolume(1.0f);
        const KX::u32 song = music.ActivateMusicResource("music_ingame");
        ASSERT_NE(song, 0u);
        music.Play(song);
        for (double t = 0; t < kMusicSeconds; t += 0.01) {
            music.Update();
            Wait(0.01);
        }
        music.ClearSongs();
        sounds.UnInit();
    }
    registry.Clear();
    KX::Settings::Access()->Set("sound", saved_sound.c_str());
    KX::Settings::Access()->Set("music", saved_music.c_str());

    KXTest::Capture capture;
    ASSERT_TRUE(KXTest::ReadCapture(KXTest::WaveBackend::Instance().CaptureFile(), capture));
    const double music_from = kBurstSeconds * 2 + 0.3;
    const double music_db = ActiveDb(capture, music_from, music_from + kMusicSeconds - 0.5);
    ASSERT_GT(music_db, -40.0) << "the music was not heard";
    for (int i = 0; i < 2; ++i) {
        const double burst_db = ActiveDb(capture, i * kBurstSeconds, (i + 1) * kBurstSeconds - 0.1);
        std::printf("%s x%u: %.1f dBFS; music %.1f dBFS\n", bursts[i], KX::kMaxBurstVoices, burst_db, music_db);
        EXPECT_GT(burst_db, -60.0) << bursts[i] << " was not heard";
        EXPECT_LE(burst_db, music_db - kBurstHeadroomDb) << bursts[i];
    }
}

}  // namespace
