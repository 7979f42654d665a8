// The sound manager on a real (wave-file) device: a generated tone is found
// in what the device wrote, volumes scale it, the eight voices and their
// stealing rule, single-instance effects, and effects without voices.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "engine/audio/sound_manager.h"
#include "engine/foundation/hash.h"
#include "engine/foundation/settings.h"
#include "tests/engine/audio/audio_fixtures.h"

namespace {

using KX::GenerateHashFromString;
using KXTest::Capture;
using KXTest::kCaptureRate;

void Wait(double seconds) {
    std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long>(seconds * 1e6)));
}

// Waits until no voice plays any more (at most `limit` seconds).
void WaitForSilence(KX::SoundManager& sounds, double limit) {
    for (double waited = 0; waited < limit; waited += 0.01) {
        bool any = false;
        for (KX::u32 i = 0; i < KX::kSoundLines; ++i)
            any = any || sounds.Line(i)->IsPlaying();
        if (!any)
            return;
        Wait(0.01);
    }
}

class SoundManagerTest : public KXTest::AudioFolderTest {
protected:
    void SetUp() override {
        AudioFolderTest::SetUp();
        saved_sound = KX::Settings::Access()->Get("sound").c_str();
        KX::Settings::Access()->Set("sound", "1");
    }
    void TearDown() override { KX::Settings::Access()->Set("sound", saved_sound.c_str()); }

    // Plays each of `names` in turn (each after the one before has ended) on
    // a fresh device, with silence before the first, and reads what it wrote.
    // Plays the effects one after another under the "sound" setting
    // `setting` (what the settings listener hands on).
    Capture PlayInTurn(const std::vector<const char*>& names, float setting = 1.0f) {
        KX::SoundManager sounds(&registry);
        EXPECT_TRUE(sounds.Init());
        sounds.SetMasterVolume(1.0f);
        sounds.SetSettingVolume(setting);
        Wait(0.1);
        for (const char* name : names) {
            const KX::u32 id = sounds.ActivateSoundResource(GenerateHashFromString(name));
            EXPECT_NE(id, 0u) << name;
            sounds.Play(id);
            WaitForSilence(sounds, 3.0);
            Wait(0.05);
        }
        sounds.UnInit();
        Capture capture;
        EXPECT_TRUE(KXTest::ReadCapture(KXTest::WaveBackend::Instance().CaptureFile(), capture));
        return capture;
    }

    std::string saved_sound;
};

TEST_F(SoundManagerTest, ToneIsWrittenByTheDevice) {
    Write("tone.wav", KXTest::MakeWave(KXTest::Tone(1000, kCaptureRate, 0.25, 0.5), kCaptureRate, 1));
    Describe(R"(<res><sounds><item value="tone.wav"/></sounds></res>)");
    const Capture c = PlayInTurn({"tone"});
    ASSERT_EQ(c.rate, kCaptureRate);
    const size_t start = c.FirstLoud(300);
    const size_t end = c.EndOfLoud(300);
    ASSERT_LT(start, c.Frames());
    // Silence before the tone.
    EXPECT_GT(start, static_cast<size_t>(0.05 * kCaptureRate));
    EXPECT_LE(c.Peak(0, start), 300);
    // The tone: length, pitch and level.
    EXPECT_NEAR(double(end - start) / kCaptureRate, 0.25, 0.01);
    const size_t quarter = (end - start) / 4;
    EXPECT_NEAR(c.Frequency(start + quarter, end - quarter), 1000.0, 5.0);
    // A centred mono source reaches each stereo channel at 0.5 to 0.75 of
    // its level (the panning law of the mixer).
    const double ratio = c.Peak(start, end) / (0.5 * 32767.0);
    EXPECT_GT(ratio, 0.5);
    EXPECT_LT(ratio, 0.75);
}

TEST_F(SoundManagerTest, LevelFollowsEffectVolumeAndSetting) {
    const std::vector<int16_t> tone = KXTest::Tone(700, kCaptureRate, 0.2, 0.8);
    Write("full.wav", KXTest::MakeWave(tone, kCaptureRate, 1));
    Write("half.wav", KXTest::MakeWave(tone, kCaptureRate, 1));
    Describe(R"(<res><sounds><item value="full.wav"/>
        <item value="half.wav"><param id="volume" value="0.5"/></item></sounds></res>)");
    // The same effect under the "sound" setting 0.25.
    KX::SoundManager sounds(&registry);
    ASSERT_TRUE(sounds.Init());
    sounds.SetMasterVolume(1.0f);
    const KX::u32 full = sounds.ActivateSoundResource(GenerateHashFromString("full"));
    const KX::u32 half = sounds.ActivateSoundResource(GenerateHashFromString("half"));
    Wait(0.05);
    for (int step = 0; step < 3; ++step) {
        if (step == 2) {
            sounds.SetSettingVolume(0.25f);  // what the settings listener does
        }
        sounds.Play(step == 1 ? half : full);
        WaitForSilence(sounds, 3.0);
        Wait(0.05);
    }
    sounds.UnInit();
    Capture c;
    ASSERT_TRUE(KXTest::ReadCapture(KXTest::WaveBackend::Instance().CaptureFile(), c));
    // Three bursts, measured in their middle halves.
    double level[3];
    size_t from = 0;
    for (double& l : level) {
        const size_t start = c.FirstLoud(200, from);
        ASSERT_LT(start, c.Frames());
        size_t end = start;
        while (end < c.Frames() && c.Peak(end, end + 441) > 200)
            end += 441;
        const size_t q = (end - start) / 4;
        l = c.Rms(start + q, end - q);
        from = end;
    }
    EXPECT_NEAR(level[1] / level[0], 0.5, 0.03);
    EXPECT_NEAR(level[2] / level[0], 0.25, 0.03);
}

TEST_F(SoundManagerTest, SoundSettingZeroIsSilent) {
    Write("tone.wav", KXTest::MakeWave(KXTest::Tone(1000, kCaptureRate, 0.2, 0.9), kCaptureRate, 1));
    Describe(R"(<res><sounds><item value="tone.wav"/></sounds></res>)");
    const Capture c = PlayInTurn({"tone"}, 0.0f);
    ASSERT_GT(c.Frames(), static_cast<size_t>(0.2 * kCaptureRate));
    EXPECT_EQ(c.Peak(0, c.Frames()), 0);
}

// Nine long effects: the ninth cuts off the voice just before the cursor's
// starting position; an effect marked keepplaying is not started twice.
TEST_F(SoundManagerTest, EightVoicesAndTheStealingRule) {
    const std::string loop = KXTest::MakeWave(KXTest::Tone(300, 22050, 0.1, 0.1), 22050, 1);
    std::string xml = R"(<res><sounds><param id="loop" value="true"/>)";
    for (int i = 1; i <= 9; ++i) {
        Write("e" + std::to_string(i) + ".wav", loop);
        xml += "<item value=\"e" + std::to_string(i) + ".wav\"/>";
    }
    Write("single.wav", loop);
    xml += R"(<item value="single.wav"><param id="keepplaying" value="true"/></item></sounds></res>)";
    Describe(xml);
    KX::SoundManager sounds(&registry);
    ASSERT_TRUE(sounds.Init());
    KX::u32 ids[10];
    for (int i = 1; i <= 9; ++i)
        ids[i] = sounds.ActivateSoundResource(GenerateHashFromString(("e" + std::to_string(i)).c_str()));

    struct Case {
        KX::u32 cursor;        // next_line before the ninth effect
        KX::u32 stolen_line;   // the voice it takes
    };
    const Case cases[] = {{0, 7}, {3, 2}, {7, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cursor);
        sounds.StopSounds();
        sounds.next_line = 0;
        for (int i = 1; i <= 8; ++i)
            sounds.Play(ids[i]);
        for (KX::u32 line = 0; line < KX::kSoundLines; ++line) {
            EXPECT_EQ(sounds.Line(line)->sound_id, ids[line + 1]);
            EXPECT_TRUE(sounds.Line(line)->IsPlaying());
        }
        sounds.next_line = c.cursor;
        sounds.Play(ids[9]);
        for (KX::u32 line = 0; line < KX::kSoundLines; ++line)
            EXPECT_EQ(sounds.Line(line)->sound_id, line == c.stolen_line ? ids[9] : ids[line + 1]);
        EXPECT_EQ(sounds.next_line, (c.stolen_line + 1) % KX::kSoundLines);
    }

    // Stop(id) silences exactly the voices of that effect.
    sounds.Stop(ids[9]);
    int holding = 0;
    for (KX::u32 line = 0; line < KX::kSoundLines; ++line)
        holding += sounds.Line(line)->sound_id == ids[9];
    EXPECT_EQ(holding, 0);

    sounds.StopSounds();
    const KX::u32 single = sounds.ActivateSoundResource(GenerateHashFromString("single"));
    sounds.Play(single);
    sounds.Play(single);
    holding = 0;
    for (KX::u32 line = 0; line < KX::kSoundLines; ++line)
        holding += sounds.Line(line)->sound_id == single;
    EXPECT_EQ(holding, 1);
    sounds.UnInit();
}

// Sleep gives the effects' buffers back while the context is current; the
// registry's wake-up rebuilds them and they play again.
TEST_F(SoundManagerTest, SleepAndWakeUpRebuildTheEffects) {
    Write("tone.wav", KXTest::MakeWave(KXTest::Tone(500, 22050, 0.5, 0.5), 22050, 1));
    Describe(R"(<res><sounds><item value="tone.wav"/></sounds></res>)");
    KX::SoundManager sounds(&registry);
    ASSERT_TRUE(sounds.Init());
    const KX::u32 id = sounds.ActivateSoundResource(GenerateHashFromString("tone"));
    KX::Sound* sound = sounds.GetSoundByID(id);
    ASSERT_NE(sound, nullptr);
    EXPECT_NE(sound->buffer, 0u);
    sounds.Play(id);
    sounds.Sleep();
    EXPECT_FALSE(sounds.Line(0)->IsPlaying());
    EXPECT_EQ(sound->buffer, 0u);
    EXPECT_FALSE(sound->IsCreated());
    registry.Sleep();
    sounds.WakeUp();
    EXPECT_TRUE(registry.WakeUp());
    EXPECT_TRUE(sound->IsCreated());
    EXPECT_NE(sound->buffer, 0u);
    sounds.next_line = 0;
    sounds.Play(id);
    EXPECT_TRUE(sounds.Line(0)->IsPlaying());
    sounds.UnInit();
}

TEST_F(SoundManagerTest, EffectsActivateWithoutVoices) {
    Write("tone.wav", KXTest::MakeWave(KXTest::Tone(1000, 8000, 0.1, 0.5), 8000, 1));
    Write("broken.wav", "RIFF0000WAVEfmt but not really a wave file at all.....");
    Describe(R"(<res><sounds><item value="tone.wav"/><item value="broken.wav"/></sounds></res>)");
    KX::SoundManager sounds(&registry);  // never initialised: no device
    EXPECT_FALSE(sounds.HasDevice());
    const KX::u32 id = sounds.ActivateSoundResource(GenerateHashFromString("tone"));
    EXPECT_EQ(id, GenerateHashFromString("tone"));
    ASSERT_NE(sounds.GetSoundByID(id), nullptr);
    EXPECT_TRUE(sounds.GetSoundByID(id)->IsCreated());
    EXPECT_EQ(sounds.GetSoundByID(id)->duration_ms, 100u);
    sounds.Play(id);  // nothing to play on
    EXPECT_EQ(sounds.ActivateSoundResource(GenerateHashFromString("broken")), 0u);
    EXPECT_EQ(sounds.ActivateSoundResource("missing"), nullptr);
    sounds.Play(0);
    sounds.ClearSounds();
    EXPECT_EQ(sounds.sounds.Count(), 0u);
}

// Effects that cannot be used say why, naming the file: a FIFO (which must
// not block the load: the alarm ends a run that hangs), a device, sample
// sizes other than 8 and 16 bits.
TEST_F(SoundManagerTest, RefusedEffectsSayWhy) {
    ASSERT_EQ(mkfifo((home.Path() + "/fifo.wav").c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", (home.Path() + "/zero.wav").c_str()), 0);
    std::string deep = KXTest::MakeWave(KXTest::Tone(500, 8000, 0.1, 0.5), 8000, 1);
    deep[34] = 24;
    Write("deep.wav", deep);
    Describe(R"(<res><sounds><item value="fifo.wav"/><item value="zero.wav"/><item value="deep.wav"/>
        </sounds></res>)");
    struct Case {
        const char* name;
        const char* reason;
    };
    const Case cases[] = {
        {"fifo", "fifo.wav: it is not a regular file"},
        {"zero", "zero.wav: it is not a regular file"},
        {"deep", "deep.wav cannot be used: samples are neither 8 nor 16 bits"},
    };
    KX::SoundManager sounds(&registry);
    alarm(30);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        EXPECT_EQ(sounds.ActivateSoundResource(GenerateHashFromString(c.name)), 0u);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("zubrik: sound not loaded: "), std::string::npos) << err;
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    }
    alarm(0);
}

// Bursts (long broadband effects) never stack beyond two voices: a third
// takes the voice of the burst that started first, a second start in the same
// moment is dropped, and other effects still get voices of their own.
TEST_F(SoundManagerTest, AtMostTwoBurstsSoundAtOnce) {
    Write("boom.wav", KXTest::MakeWave(KXTest::Noise(22050, 1.0, 0.5), 22050, 1));
    Write("tone.wav", KXTest::MakeWave(KXTest::Tone(500, 22050, 1.0, 0.5), 22050, 1));
    Describe(R"(<res><sounds><item value="boom.wav"><param id="burst" value="true"/></item>
        <item value="tone.wav"/></sounds></res>)");
    KX::SoundManager sounds(&registry);
    ASSERT_TRUE(sounds.Init());
    const KX::u32 boom = sounds.ActivateSoundResource(GenerateHashFromString("boom"));
    const KX::u32 tone = sounds.ActivateSoundResource(GenerateHashFromString("tone"));
    ASSERT_NE(boom, 0u);
    ASSERT_TRUE(sounds.GetSoundByID(boom)->burst);
    auto playing = [&](KX::u32 id) {
        int n = 0;
        for (KX::u32 i = 0; i < KX::kSoundLines; ++i)
            n += sounds.Line(i)->sound_id == id && sounds.Line(i)->IsPlaying();
        return n;
    };
    // Started twice in one moment, a burst sounds once.
    sounds.Play(boom);
    sounds.Play(boom);
    EXPECT_EQ(playing(boom), 1);
    for (int i = 0; i < 3; ++i) {
        Wait(0.1);
        sounds.Play(boom);
    }
    for (int i = 0; i < 3; ++i)
        sounds.Play(tone);
    EXPECT_EQ(playing(boom), static_cast<int>(KX::kMaxBurstVoices));
    EXPECT_EQ(playing(tone), 3);
    sounds.UnInit();
}

}  // namespace
