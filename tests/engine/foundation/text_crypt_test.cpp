/*
 * Tests TextCrypt's in-place scrambling of a TString. EnCrypt appends an eight-character
 * hexadecimal checksum and an eight-character marker, and the marker's last character records the
 * mode: '-' for compressed and '+' for plain. DeCrypt reverses this. The fixture installs a known
 * value in the static TextCrypt::key before each test and restores the old value after it, so
 * tests that assign their own key do not affect later ones. DeCrypt must return true and leave
 * unmarked text alone, and must return false without changes when the checksum field is malformed
 * or does not match.
 */
#include "engine/foundation/text_crypt.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <random>
#include <string>

namespace {

using KX::TextCrypt;
using KX::TString;

// The size is passed explicitly, so embedded zero bytes are kept and the copy does not stop at the
// first '\0'.
TString FromBytes(const std::string& bytes) {
    return TString(bytes.data(), static_cast<KX::u32>(bytes.size()));
}

// Uses Length rather than stopping at a terminator, so bytes after an embedded zero come back too.
std::string ToBytes(const TString& text) {
    return std::string(text.c_str(), text.Length());
}

// Installs a known key for the test and restores the previous one.
class TextCryptTest : public ::testing::Test {
protected:
    void SetUp() override {
        // TextCrypt::key is static and shared by every test, so it must be saved here for TearDown
        // to restore it.
        previous_key = TextCrypt::key;
        TextCrypt::key = "Test/Key/For/Scrambling";
    }
    void TearDown() override { TextCrypt::key = previous_key; }

    const char* previous_key = nullptr;
};

// Produces size pseudo-random bytes from seed. The same seed always gives the same bytes, so a
// failing case can be reproduced from its seed.
std::string RandomBytes(size_t size, unsigned seed, bool text_like) {
    std::mt19937 rng(seed);
    std::string bytes(size, '\0');
    // In text-like mode, rng() % 18 picks from the 18 characters of the XML line (17 visible plus
    // '\n') and never reaches its terminator. After this loop, the first min(size, 256) positions
    // spaced size/256 apart (at least 1) get the values 0..255. For example, size 1000 uses stride
    // 3 and writes values up to position 765.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = text_like ? "<item value=\"0\"/>\n"[rng() % 18] : static_cast<char>(rng());
    // Every byte value occurs in buffers of 256 bytes and more.
    for (size_t i = 0; i < size && i < 256; ++i)
        bytes[i * (size / 256 ? size / 256 : 1)] = static_cast<char>(i);
    return bytes;
}

// Even an empty text gets the full 16-character trailer, and the two modes differ only in the
// final character. DeCrypt must turn either form back into an empty text.
TEST_F(TextCryptTest, EmptyTextHasAFixedScrambledForm) {
    for (bool compress : {true, false}) {
        TString text;
        TextCrypt::EnCrypt(text, compress);
        EXPECT_STREQ(text.c_str(), compress ? "00000000KXTXT1+-" : "00000000KXTXT1++");
        EXPECT_TRUE(TextCrypt::DeCrypt(text));
        EXPECT_TRUE(text.IsEmpty());
    }
}

// DeCrypt treats a text as scrambled only when it ends in this exact marker and is longer than the
// marker itself. Other versions and misspellings count as plain text, and plain text returns true
// unchanged.
TEST_F(TextCryptTest, PlainTextIsLeftAlone) {
    const char* const plain[] = {
        "",
        "short",
        "KXTXT1++",  // 8 characters: too short to be scrambled
        "<settings><sound value=\"1\"/></settings>",
        "ends in a marker that is not ours KXTXT2++",
        "12345678KXTX1+++",
    };
    for (const char* text : plain) {
        SCOPED_TRACE(text);
        TString copy(text);
        EXPECT_TRUE(TextCrypt::DeCrypt(copy));
        EXPECT_STREQ(copy.c_str(), text);
    }
}

// Each case ends in a valid marker, but the eight characters before it are too few, include a
// non-hexadecimal 'G', or include a space. A wrong checksum field is an error, not plain text.
TEST_F(TextCryptTest, MalformedChecksumIsRejected) {
    const char* const malformed[] = {
        "abcKXTXT1++",         // fewer than 8 characters before the marker
        "1234567KXTXT1+-",     // 7 digits
        "body0000000GKXTXT1++",  // not hexadecimal
        "body 1234567KXTXT1++",  // a space among the digits
    };
    for (const char* text : malformed) {
        SCOPED_TRACE(text);
        TString copy(text);
        EXPECT_FALSE(TextCrypt::DeCrypt(copy));
        EXPECT_STREQ(copy.c_str(), text) << "a malformed text is left unchanged";
    }
}

// Sizes sit around 8, 256 and 65536 so that trailer, byte-value and 16-bit length boundaries are
// crossed in both modes. The seed rises with every case, so no two cases share content.
TEST_F(TextCryptTest, RoundTripsAnyBytesInBothModes) {
    const size_t sizes[] = {0, 1, 2, 7, 8, 9, 17, 18, 255, 256, 257, 1000, 4096, 65535, 65536, 70000};
    unsigned seed = 100;
    for (bool compress : {false, true}) {
        for (bool text_like : {false, true}) {
            for (size_t size : sizes) {
                SCOPED_TRACE(::testing::Message() << "compress " << compress << " text " << text_like
                                                  << " size " << size);
                const std::string original = RandomBytes(size, seed++, text_like);
                TString text = FromBytes(original);
                TextCrypt::EnCrypt(text, compress);
                const std::string scrambled = ToBytes(text);
                EXPECT_EQ(scrambled.find('\0'), std::string::npos) << "the scrambled form holds no byte 0";
                EXPECT_EQ(scrambled.back(), compress ? '-' : '+');
                // ASSERT_TRUE returns from the whole test on failure, so the comparison below
                // never runs on a text DeCrypt refused.
                ASSERT_TRUE(TextCrypt::DeCrypt(text));
                EXPECT_TRUE(ToBytes(text) == original);
            }
        }
    }
}

// 200 copies of a 32-byte line make 6400 bytes. With compression, the result, including its
// 16-byte trailer, must stay under 1600 bytes.
TEST_F(TextCryptTest, CompressionShrinksRepetitiveText) {
    std::string original;
    for (int i = 0; i < 200; ++i)
        original += "<item name=\"brick\" value=\"12\"/>\n";
    TString packed = FromBytes(original);
    TextCrypt::EnCrypt(packed, true);
    EXPECT_LT(packed.Length(), original.size() / 4);
}

// Flips the low bit of every seventh body byte, excluding the 16-character checksum and marker
// trailer. Each tampered copy must fail.
TEST_F(TextCryptTest, AnyChangedBodyByteFailsTheChecksum) {
    const std::string original = RandomBytes(300, 7, true);
    for (bool compress : {false, true}) {
        TString text = FromBytes(original);
        TextCrypt::EnCrypt(text, compress);
        const std::string scrambled = ToBytes(text);
        const size_t body = scrambled.size() - 16;
        for (size_t at = 0; at < body; at += 7) {
            std::string changed = scrambled;
            // Keep escape pairs intact: change only plain bytes to other plain bytes.
            if (static_cast<unsigned char>(changed[at]) >= 0xF0 ||
                (at > 0 && static_cast<unsigned char>(changed[at - 1]) == 0xFF))
                continue;
            // XOR with 0x01 maps a byte below 0xF0 to another byte below 0xF0, so only the
            // checksum can reveal the change.
            changed[at] = static_cast<char>(changed[at] ^ 0x01);
            TString tampered = FromBytes(changed);
            EXPECT_FALSE(TextCrypt::DeCrypt(tampered)) << "compress " << compress << " at " << at;
        }
    }
}

// The key is changed between EnCrypt and DeCrypt. The checksum still matches, but the output is
// not the original text, so the key affects only the scrambling and not the check.
TEST_F(TextCryptTest, ChecksumDoesNotDependOnTheKey) {
    TString text("the payload of a level file");
    TextCrypt::EnCrypt(text, false);
    TextCrypt::key = "another key";
    EXPECT_TRUE(TextCrypt::DeCrypt(text));
    EXPECT_STRNE(text.c_str(), "the payload of a level file");
}

TEST_F(TextCryptTest, EmptyOrMissingKeyStillRoundTrips) {
    // The cast gives nullptr and "" one deduced type, const char*, for the initializer list. The
    // payload includes 0xFF and 0x01 to exercise byte values that a plain copy would not.
    for (const char* key : {static_cast<const char*>(nullptr), ""}) {
        TextCrypt::key = key;
        TString text("abc\xff\x01 data");
        TextCrypt::EnCrypt(text, true);
        ASSERT_TRUE(TextCrypt::DeCrypt(text));
        EXPECT_STREQ(text.c_str(), "abc\xff\x01 data");
    }
}

// A plain payload relabelled as compressed hands arbitrary bytes to the
// unpacker; decoding must stay within its buffers and still succeed.
TEST_F(TextCryptTest, ArbitraryBytesMarkedCompressedDecodeSafely) {
    // Scrambles random bytes of 0 to 637 bytes without compression. It then relabels them as
    // compressed, so DeCrypt hands bytes that were never packed to the unpacker.
    for (unsigned seed = 0; seed < 50; ++seed) {
        TString text = FromBytes(RandomBytes(seed * 13, seed, false));
        TextCrypt::EnCrypt(text, false);
        text[text.Length() - 1] = '-';
        // DeCrypt returns true here although the mode character changed, so the checksum does not
        // cover that character.
        EXPECT_TRUE(TextCrypt::DeCrypt(text));
    }
}

}  // namespace
