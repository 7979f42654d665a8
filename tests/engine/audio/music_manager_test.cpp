// The music manager on a real (wave-file) device: a song streamed across
// several buffer refills arrives whole, a looping song repeats without a
// gap, a song that does not loop ends by itself, volumes (each song's own,
// the master volume and the "music" setting), sleep and wake-up, and songs
// that cannot play.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/audio/music_manager.h"
#include "engine/audio/song.h"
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

class MusicManagerTest : public KXTest::AudioFolderTest {
protected:
    void SetUp() override {
        AudioFolderTest::SetUp();
        saved_music = KX::Settings::Access()->Get("music").c_str();
        KX::Settings::Access()->Set("music", "1");
    }
    void TearDown() override { KX::Settings::Access()->Set("music", saved_music.c_str()); }

    // Frames of 10 ms inside [from, to) whose peak is at most `threshold`.
    static int QuietWindows(const Capture& c, size_t from, size_t to, int threshold) {
        int quiet = 0;
        for (size_t at = from; at + 441 <= to; at += 441)
            quiet += c.Peak(at, at + 441) <= threshold;
        return quiet;
    }
    // Runs the frame loop: Update every 10 ms for `seconds` or until `done`.
    template <typename Done>
    static void Pump(KX::MusicManager& music, double seconds, Done done) {
        for (double t = 0; t < seconds && !done(); t += 0.01) {
            music.Update();
            Wait(0.01);
        }
    }
    static Capture Read() {
        Capture c;
        EXPECT_TRUE(KXTest::ReadCapture(KXTest::WaveBackend::Instance().CaptureFile(), c));
        return c;
    }

    std::string saved_music;
};

TEST_F(MusicManagerTest, SongStreamsAcrossRefillsAndEnds) {
    // 2.4 s of stereo 22.05 kHz is 211680 bytes: two buffers at creation and
    // at least two refills while playing. A buffer lasts 0.74 s, so a busy
    // machine has time to refill it before it runs dry.
    Write("song.ogg", KXTest::MakeOgg(KXTest::Tone(500, 22050, 2.4, 0.5, 2), 22050, 2));
    Describe(R"(<res><music><item value="song.ogg"><param id="loop" value="false"/></item></music></res>)");
    KX::SoundManager device(&registry);
    ASSERT_TRUE(device.Init());
    KX::MusicManager music(&registry);
    music.SetMasterVolume(1.0f);
    const KX::u32 id = music.ActivateMusicResource("song");
    ASSERT_EQ(id, GenerateHashFromString("song"));
    auto* song = static_cast<KX::Song_OpenAL*>(music.GetSongByID(id));
    ASSERT_TRUE(song->IsCreated());
    EXPECT_EQ(song->refills, 2u);
    Wait(0.1);
    music.Play(id);
    EXPECT_TRUE(song->playing);
    // Frame by frame: a frame without a refill decodes at most a step ahead
    // (8192 bytes and the rest of one decoder read); a refill finds its
    // buffer decoded ahead (all but the last, which the song's end cuts
    // short).
    KX::u32 largest_step = 0;
    std::vector<bool> ready;  // per refill while playing
    for (double t = 0; t < 6.0 && song->playing; t += 0.01) {
        const KX::u32 before = song->decoded, refills_before = song->refills;
        music.Update();
        if (song->refills == refills_before)
            largest_step = std::max(largest_step, song->decoded - before);
        else
            ready.push_back(before + 8192 >= song->buffer_size);
        Wait(0.01);
    }
    EXPECT_GT(largest_step, 0u);
    EXPECT_LE(largest_step, 8192u + 8192u);
    ASSERT_GE(ready.size(), 2u);
    for (std::size_t i = 0; i + 1 < ready.size(); ++i)
        EXPECT_TRUE(ready[i]) << "refill " << i;
    EXPECT_FALSE(song->playing);
    EXPECT_GE(song->refills, 4u);
    // It stays stopped.
    Pump(music, 0.1, [] { return false; });
    EXPECT_FALSE(song->playing);
    EXPECT_FALSE(song->SourcePlaying());
    music.ClearSongs();
    device.UnInit();

    const Capture c = Read();
    const size_t start = c.FirstLoud(300);
    const size_t end = c.EndOfLoud(300);
    ASSERT_LT(start, c.Frames());
    EXPECT_GT(start, static_cast<size_t>(0.05 * kCaptureRate));
    EXPECT_NEAR(double(end - start) / kCaptureRate, 2.4, 0.02);
    EXPECT_EQ(QuietWindows(c, start, end - 441, 300), 0);
    EXPECT_NEAR(c.Frequency(start, end), 500.0, 3.0);
}

TEST_F(MusicManagerTest, LoopingSongRepeatsWithoutAGap) {
    // 0.25 s (22050 bytes): the song ends inside the first buffer fill,
    // which goes on from the start of the file.
    Write("loop.ogg", KXTest::MakeOgg(KXTest::Tone(400, 22050, 0.25, 0.5, 2), 22050, 2));
    Describe(R"(<res><music><item value="loop.ogg"/></music></res>)");
    KX::SoundManager device(&registry);
    ASSERT_TRUE(device.Init());
    KX::MusicManager music(&registry);
    const KX::u32 id = music.ActivateMusicResource("loop");
    KX::Song* song = music.GetSongByID(id);
    ASSERT_TRUE(song && song->loop && song->IsCreated());
    music.Play(id);
    Pump(music, 1.5, [] { return false; });
    EXPECT_TRUE(song->playing);
    music.Stop(0, false);
    EXPECT_FALSE(song->playing);
    Wait(0.05);
    music.ClearSongs();
    device.UnInit();

    const Capture c = Read();
    const size_t start = c.FirstLoud(300);
    const size_t end = c.EndOfLoud(300);
    EXPECT_GT(double(end - start) / kCaptureRate, 1.4);
    EXPECT_EQ(QuietWindows(c, start, end - 441, 300), 0);
}

TEST_F(MusicManagerTest, VolumesSleepAndWakeUp) {
    Write("song.ogg", KXTest::MakeOgg(KXTest::Tone(600, kCaptureRate, 0.5, 0.8, 2), kCaptureRate, 2));
    Describe(R"(<res><music><item value="song.ogg"/></music></res>)");
    KX::SoundManager device(&registry);
    ASSERT_TRUE(device.Init());
    KX::MusicManager music(&registry);
    const KX::u32 id = music.ActivateMusicResource("song");
    KX::Song* song = music.GetSongByID(id);
    music.Play(id);
    Pump(music, 0.4, [] { return false; });
    // The "music" setting changes the gain at once.
    music.SetSettingVolume(0.25f);
    Pump(music, 0.4, [] { return false; });
    // Sleep and wake up: a playing song goes on, a paused one stays paused.
    music.Sleep();
    EXPECT_FALSE(song->playing);
    EXPECT_TRUE(song->was_playing);
    music.WakeUp();
    EXPECT_TRUE(song->playing);
    music.Stop(id, false);
    music.Sleep();
    music.WakeUp();
    EXPECT_FALSE(song->playing);
    // Setting 0: silence from here on.
    music.SetSettingVolume(0.0f);
    music.Play(id);
    Pump(music, 0.3, [] { return false; });
    music.ClearSongs();
    device.UnInit();

    // The level of the first and of the last audible 10 ms windows: the
    // setting changed the gain in between (wherever the change fell).
    const Capture c = Read();
    std::vector<double> levels;
    size_t last_loud = 0;
    for (size_t at = 0; at + 441 <= c.Frames(); at += 441) {
        const double level = c.Rms(at, at + 441);
        if (level > 200) {
            levels.push_back(level);
            last_loud = at + 441;
        }
    }
    ASSERT_GT(levels.size(), 30u);
    auto mean = [&](size_t from, size_t n) {
        double sum = 0;
        for (size_t i = from; i < from + n; ++i)
            sum += levels[i];
        return sum / n;
    };
    EXPECT_NEAR(mean(levels.size() - 12, 10) / mean(2, 10), 0.25, 0.03);
    // After the stop (and the mixer's short fade-out) nothing more is heard:
    // neither the paused song nor, with the setting at 0, the song played
    // again.
    EXPECT_EQ(c.Peak(last_loud + 2 * 441, c.Frames()), 0);
    EXPECT_GT(c.Frames() - last_loud, static_cast<size_t>(0.2 * kCaptureRate));
}

TEST_F(MusicManagerTest, EachSongHasItsOwnVolumeUnderTheMaster) {
    Write("a.ogg", KXTest::MakeOgg(KXTest::Tone(600, kCaptureRate, 0.2, 0.8, 2), kCaptureRate, 2));
    Write("b.ogg", KXTest::MakeOgg(KXTest::Tone(900, kCaptureRate, 0.2, 0.8, 2), kCaptureRate, 2));
    Describe(R"(<res><music><item value="a.ogg"/><item value="b.ogg"/></music></res>)");
    KX::SoundManager device(&registry);
    ASSERT_TRUE(device.Init());
    KX::MusicManager music(&registry);
    const KX::u32 a = music.ActivateMusicResource("a"), b = music.ActivateMusicResource("b");
    KX::Song* song_a = music.GetSongByID(a);
    KX::Song* song_b = music.GetSongByID(b);
    ASSERT_TRUE(song_a && song_b);
    music.Play(a);
    music.Play(b);
    music.SetMasterVolume(0.5f);
    // Own volume (clamped to 0..1) times the master volume; the other song
    // keeps its own.
    struct Case {
        float own;
        float expected;
    } kCases[] = {{0.25f, 0.125f}, {1.0f, 0.5f}, {-1.0f, 0.0f}, {2.0f, 0.5f}, {0.5f, 0.25f}};
    for (const Case& c : kCases) {
        music.SetMusicVolume(a, c.own);
        EXPECT_FLOAT_EQ(song_a->volume, c.expected) << c.own;
        EXPECT_FLOAT_EQ(song_b->volume, 0.5f) << c.own;
    }
    // The own volume holds through master changes, sleep and a new start.
    music.SetMasterVolume(1.0f);
    EXPECT_FLOAT_EQ(song_a->volume, 0.5f);
    music.Sleep();
    music.WakeUp();
    EXPECT_FLOAT_EQ(song_a->volume, 0.5f);
    music.Stop(a, true);
    music.Play(a);
    EXPECT_FLOAT_EQ(song_a->volume, 0.5f);
    EXPECT_FLOAT_EQ(song_b->volume, 1.0f);
    // An unknown song is ignored.
    music.SetMusicVolume(GenerateHashFromString("c"), 0.1f);
    music.ClearSongs();
    device.UnInit();
}

TEST_F(MusicManagerTest, SongsThatCannotPlay) {
    Write("broken.ogg", "OggS but nothing else of a real Ogg file");
    Write("tracker.mod", "M.K.");
    Write("song.ogg", KXTest::MakeOgg(KXTest::Tone(600, 22050, 0.2, 0.5), 22050, 1));
    Describe(R"(<res><music><item value="broken.ogg"/><item value="tracker.mod"/>
        <item value="song.ogg"/></music></res>)");
    KX::MusicManager music(&registry);
    struct Case {
        const char* name;
        KX::u32 expected;  // activation result
        bool listed, created;
    };
    const Case cases[] = {
        {"broken", GenerateHashFromString("broken"), true, false},
        {"tracker", 0, false, false},
        {"missing", 0, false, false},
        // No device open: the song is listed but stays silent.
        {"song", GenerateHashFromString("song"), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(music.ActivateMusicResource(c.name), c.expected);
        KX::Song* song = music.GetSongByID(GenerateHashFromString(c.name));
        EXPECT_EQ(song != nullptr, c.listed);
        if (song) {
            EXPECT_EQ(song->IsCreated(), c.created);
            music.Play(song->id);
            EXPECT_FALSE(song->playing);
        }
    }
    EXPECT_EQ(music.songs.Count(), 2u);
    music.RemoveSongByIndex(0);
    EXPECT_EQ(music.GetSongByIndex(0)->id, GenerateHashFromString("song"));
    music.Update();
}

// A FIFO, a folder or a device named as a song is refused with the reason
// before the decoder opens it: opening a FIFO would wait for a writer for
// ever (the alarm ends a run that hangs).
TEST_F(MusicManagerTest, SongsThatAreNoRegularFilesAreRefusedAtOnce) {
    ASSERT_EQ(mkfifo((home.Path() + "/fifo.ogg").c_str(), 0600), 0);
    ASSERT_EQ(mkdir((home.Path() + "/folder.ogg").c_str(), 0700), 0);
    ASSERT_EQ(symlink("/dev/zero", (home.Path() + "/zero.ogg").c_str()), 0);
    Describe(R"(<res><music><item value="fifo.ogg"/><item value="folder.ogg"/><item value="zero.ogg"/>
        </music></res>)");
    KX::MusicManager music(&registry);
    struct Case {
        const char* name;
        const char* reason;
    };
    const Case cases[] = {
        {"fifo", "fifo.ogg: song not loaded: it is not a regular file"},
        {"folder", "folder.ogg: song not loaded: it is a folder"},
        {"zero", "zero.ogg: song not loaded: it is not a regular file"},
    };
    alarm(30);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        music.ActivateMusicResource(c.name);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
        KX::Song* song = music.GetSongByID(GenerateHashFromString(c.name));
        if (song) {
            EXPECT_FALSE(song->IsCreated());
        }
    }
    alarm(0);
}

// A decoder that fails after `good_reads` reads of silence, as a song whose
// data breaks off in the middle.
class BreakingSong : public KX::Song_OpenAL {
public:
    BreakingSong(int reads, long error) : Song_OpenAL(1), good_reads(reads), failure(error) {}
    long StreamRead(char* data, int length, int&) override {
        if (position >= good_reads)
            return failure;
        ++position;
        const int n = length < 4096 ? length : 4096;
        std::memset(data, 0, static_cast<size_t>(n));
        return n;
    }
    bool RewindDecoder() override {
        position = 0;
        ++rewinds;
        return true;
    }
    const char* Name() const override { return "broken.ogg"; }
    bool EndOfStream() const { return end_of_stream; }

    int good_reads, position = 0, rewinds = 0;
    long failure;
};

TEST_F(MusicManagerTest, ASongThatBreaksOffSaysSoAndALoopingOneStartsAgain) {
    struct Case {
        bool loop;
        long error;  // the decoder's answer after the good part
        const char* message;
        bool restarts, ends;
    };
    const Case cases[] = {
        {true, -128 /* OV_EREAD */, "broken.ogg: the song's data is damaged: it starts again", true, false},
        {false, -128, "broken.ogg: the song's data is damaged: it stops here", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loop ? "looping" : "once");
        BreakingSong song(3, c.error);
        song.loop = c.loop;
        testing::internal::CaptureStderr();
        song.Decode(song.buffer_size);
        song.Decode(song.buffer_size);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_EQ(err.find("damaged", err.find("damaged") + 1), std::string::npos) << "said once: " << err;
        EXPECT_EQ(song.rewinds > 0, c.restarts);
        EXPECT_EQ(song.EndOfStream(), c.ends);
        EXPECT_GT(song.decoded, 3u * 4096u - 1u);
    }
}

}  // namespace
