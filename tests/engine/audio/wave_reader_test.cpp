// Reading sound files without a device: which WAVE images are accepted and
// what they describe, and Ogg Vorbis effects decoded whole.
#include <gtest/gtest.h>

#include <string>

#include "engine/audio/wave_reader.h"
#include "tests/engine/audio/audio_fixtures.h"

namespace {

using KXTest::MakeWave;
using KXTest::Put32;

// Gives the reader the string's own bytes as unsigned char, without a copy, so the pointer is good
// only while the string is alive and unchanged.
const unsigned char* Bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// Overwrites bytes.size() characters starting at offset `at`; when the range lies inside s the
// length stays the same, so the fixed header offsets used below still hold.
std::string Patched(std::string s, size_t at, const std::string& bytes) {
    s.replace(at, bytes.size(), bytes);
    return s;
}

// The four bytes Put32 writes for v, used to patch the 32-bit size and count fields of the header.
std::string Le32(uint32_t v) {
    std::string s;
    Put32(s, v);
    return s;
}

// Each case spoils a single field or the chunk layout of a valid 8 kHz mono file, and the reader
// must return an error for every one.
TEST(WaveReaderTest, RefusesMalformedFiles) {
    // Offsets used below follow the canonical 44-byte header: RIFF size at 4, "WAVE" at 8, fmt
    // size at 16, format tag at 20, channels at 22, bits per sample at 34, data size at 40,
    // samples from 44.
    const std::string good = MakeWave(KXTest::Tone(440, 8000, 0.01, 0.5), 8000, 1);
    // A 12-byte LIST chunk is put at offset 36, just before the "data" id, and the RIFF size is
    // then corrected, so the chunk order is the only fault.
    std::string with_list = good.substr(0, 36) + "LIST" + Le32(4) + "abcd" + good.substr(36);
    with_list = Patched(with_list, 4, Le32(static_cast<uint32_t>(with_list.size() - 8)));
    // The data size becomes the whole file length, which is 44 bytes more than actually follow the
    // header.
    std::string long_data = Patched(good, 40, Le32(static_cast<uint32_t>(good.size())));
    struct Case {
        const char* what;
        std::string file;
    };
    // "44 bytes" keeps the header but drops every sample; "off by one" declares size - 7 where
    // size - 8 is correct; the PNG signature fails the RIFF check first.
    const Case cases[] = {
        {"44 bytes", good.substr(0, 44)},
        {"RIFF size off by one", Patched(good, 4, Le32(static_cast<uint32_t>(good.size() - 7)))},
        {"2 GB size field", Patched(good, 4, Le32(0x7FFFFFF8u))},
        {"LIST between fmt and data", with_list},
        {"not RIFF", Patched(good, 0, "RIFX")},
        {"not WAVE", Patched(good, 8, "AVI ")},
        {"fmt chunk of 15 bytes", Patched(good, 16, Le32(15))},
        {"huge fmt chunk", Patched(good, 16, Le32(0xFFFFFFF0u))},
        {"not PCM", Patched(good, 20, std::string("\x03\x00", 2))},
        {"three channels", Patched(good, 22, std::string("\x03\x00", 2))},
        {"data longer than the file", long_data},
        {"a PNG", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(64, '\0')},
        // Sample sizes other than 8 and 16 bits are refused, never played as 16-bit.
        {"24-bit samples", Patched(good, 34, std::string("\x18\x00", 2))},
        {"32-bit samples", Patched(good, 34, std::string("\x20\x00", 2))},
        {"0-bit samples", Patched(good, 34, std::string("\x00\x00", 2))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KX::PcmView pcm;
        EXPECT_NE(KX::ReadWave(Bytes(c.file), static_cast<KX::u32>(c.file.size()), pcm), nullptr);
    }
    KX::PcmView pcm;
    // A null buffer of length zero must also give an error rather than be read.
    EXPECT_NE(KX::ReadWave(nullptr, 0, pcm), nullptr);
}

// WAVE effects are held to the bound of decoded Ogg effects: 32 MiB of
// samples is the most, one byte more is refused.
TEST(WaveReaderTest, SamplesAreBoundedLikeOggEffects) {
    // One length exactly at the bound and one 4 bytes past it; 4 keeps the data a whole number of
    // 16-bit samples.
    for (const KX::u32 length : {KX::kMaxDecodedSoundBytes, KX::kMaxDecodedSoundBytes + 4}) {
        SCOPED_TRACE(length);
        // A two-sample file supplies a valid header; it is grown with zero bytes to 44 + length,
        // and the RIFF size (file size - 8) and data size are rewritten, so only the sample length
        // decides the result.
        std::string file = MakeWave({0, 0}, 8000, 1);
        file.resize(44 + length, '\0');
        file = Patched(file, 4, Le32(static_cast<uint32_t>(file.size() - 8)));
        file = Patched(file, 40, Le32(length));
        KX::PcmView pcm;
        const KX::PcmError error = KX::ReadWave(Bytes(file), static_cast<KX::u32>(file.size()), pcm);
        if (length <= KX::kMaxDecodedSoundBytes)
            EXPECT_EQ(error, nullptr);
        else
            EXPECT_STREQ(error, "more than 32 MiB of samples");
    }
}

TEST(WaveReaderTest, DescribesTheSamples) {
    struct Case {
        int rate, channels;
        int bits_field;
        KX::u32 expected_bits;
    };
    const Case cases[] = {{8000, 1, 16, 16}, {44100, 2, 16, 16}, {22050, 1, 8, 8}, {11025, 2, 16, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        const std::vector<int16_t> tone = KXTest::Tone(440, c.rate, 0.02, 0.5, c.channels);
        std::string file = MakeWave(tone, c.rate, c.channels);
        // Only the low byte of the bits field is overwritten; with 8 the reader must report 8 bits
        // while the data are still the bytes MakeWave wrote.
        file[34] = static_cast<char>(c.bits_field);
        KX::PcmView pcm;
        ASSERT_EQ(KX::ReadWave(Bytes(file), static_cast<KX::u32>(file.size()), pcm), nullptr);
        EXPECT_EQ(pcm.rate, static_cast<KX::u32>(c.rate));
        EXPECT_EQ(pcm.channels, static_cast<KX::u32>(c.channels));
        EXPECT_EQ(pcm.bits, c.expected_bits);
        // size counts bytes, two per int16_t element of the tone, whatever the bits field says.
        EXPECT_EQ(pcm.size, tone.size() * 2);
        // The view points into the caller's buffer just after the 44-byte header, not into a copy.
        EXPECT_EQ(pcm.samples, Bytes(file) + 44);
    }
}

TEST(WaveReaderTest, OggEffectsDecodeWhole) {
    const std::vector<int16_t> tone = KXTest::Tone(440, 22050, 0.5, 0.5, 2);
    const std::string ogg = KXTest::MakeOgg(tone, 22050, 2);
    KX::PcmView pcm;
    ASSERT_EQ(KX::DecodeOggSound(Bytes(ogg), static_cast<KX::u32>(ogg.size()), pcm), nullptr);
    EXPECT_EQ(pcm.rate, 22050u);
    EXPECT_EQ(pcm.channels, 2u);
    EXPECT_EQ(pcm.bits, 16u);
    EXPECT_EQ(pcm.size, tone.size() * 2);
    // Decoded samples land in the shared OggSfxDecodeBuffer, so the view points there and not into
    // the input.
    EXPECT_EQ(pcm.samples, KX::OggSfxDecodeBuffer::Access().data);
}

TEST(WaveReaderTest, BrokenOggIsRefusedOrCut) {
    // Noise fills many pages, so the headers are a small part of the file.
    const std::string ogg = KXTest::MakeOgg(KXTest::Noise(22050, 3.0, 0.5), 22050, 1);
    std::string damaged = ogg;
    // XORs 200 bytes from the middle of the stream with 0x5A, spoiling page data well after the
    // headers.
    for (size_t i = ogg.size() / 2; i < ogg.size() / 2 + 200; ++i)
        damaged[i] = static_cast<char>(damaged[i] ^ 0x5A);
    struct Case {
        const char* what;
        std::string file;
        bool accepted;  // samples before the damage still play
    };
    const Case cases[] = {
        {"first page only", ogg.substr(0, 200), false},
        {"garbage", std::string(300, 'x'), false},
        {"damaged page in the middle", damaged, true},
        {"cut in half", ogg.substr(0, ogg.size() / 2), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KX::PcmView pcm;
        const KX::PcmError error = KX::DecodeOggSound(Bytes(c.file), static_cast<KX::u32>(c.file.size()), pcm);
        EXPECT_EQ(error == nullptr, c.accepted) << (error ? error : "");
        if (!error) {
            EXPECT_GT(pcm.size, 0u);
            // Three seconds of mono 16-bit sound at 22050 Hz is 132300 bytes; a damaged or cut
            // file that is accepted must decode to less than that.
            EXPECT_LT(pcm.size, 3u * 22050u * 2u);
        }
    }
}

}  // namespace
