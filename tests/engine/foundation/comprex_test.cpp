/*
 * Exercises the Comprex byte packer: plain Pack and Unpack over many sizes and kinds of input, the
 * exact bytes for one known input, stored blocks, corrupt streams, and the variant that writes a
 * size header and allocates its own buffers. MakeInput builds reproducible inputs that range from
 * incompressible noise to long runs. Most buffers get one extra byte filled with 0xEE, so any
 * write past the declared room shows up as a changed sentinel. Pack never returns more than the
 * input size, and a block whose packed size is not smaller than the unpacked size is taken by
 * Unpack as stored and copied.
 */
#include "engine/foundation/comprex.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

using KX::Comprex;
using Bytes = std::vector<unsigned char>;

// Test inputs of a given size and kind, reproducible from the seed.
enum class Kind { Random, Text, Runs, Ramp };

// Random gives incompressible bytes, Text joins pieces from a small word list, Runs repeats one
// byte 1 to 200 times, and Ramp counts 0 to 255 and wraps; the last piece or run is cut off at
// size.
Bytes MakeInput(Kind kind, size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes bytes(size);
    static const char* const kWords[] = {"<layout ", "name=\"", "value", "\"/>", "\n  ", "item", "0.5", "#ffffff"};
    size_t i = 0;
    while (i < size) {
        switch (kind) {
        case Kind::Random:
            bytes[i++] = static_cast<unsigned char>(rng());
            break;
        case Kind::Text: {
            // rng() % 8 picks one of the eight entries of kWords.
            const char* word = kWords[rng() % 8];
            for (; *word && i < size; ++word)
                bytes[i++] = static_cast<unsigned char>(*word);
            break;
        }
        case Kind::Runs: {
            const unsigned char value = static_cast<unsigned char>(rng());
            for (size_t run = rng() % 200 + 1; run > 0 && i < size; --run)
                bytes[i++] = value;
            break;
        }
        case Kind::Ramp:
            bytes[i] = static_cast<unsigned char>(i);  // every byte value, repeating
            ++i;
            break;
        }
    }
    return bytes;
}

// The sizes lie on both sides of boundaries such as 17 (the largest input expected to be stored),
// 256, 1024 and 65536, and include 0 for empty input.
const size_t kSizes[] = {0, 1, 2, 3, 16, 17, 18, 65, 66, 67, 100, 255, 256, 1023, 1024, 1025,
                         4096, 65535, 65536, 65537, 70000};
const Kind kKinds[] = {Kind::Random, Kind::Text, Kind::Runs, Kind::Ramp};

TEST(Comprex, PackUnpackRoundTripsEveryKindAndSize) {
    // The seed rises with every case, so no two cases share an input.
    unsigned seed = 1;
    for (Kind kind : kKinds) {
        for (size_t size : kSizes) {
            SCOPED_TRACE(::testing::Message() << "kind " << static_cast<int>(kind) << " size " << size);
            const Bytes input = MakeInput(kind, size, seed++);
            // Pack gets exactly size bytes of room; the extra byte is only the sentinel.
            Bytes packed(size + 1, 0xEE);
            const unsigned n = static_cast<unsigned>(size);
            const unsigned packed_size = Comprex::Pack(input.data(), packed.data(), n);
            ASSERT_LE(packed_size, n);
            EXPECT_EQ(packed[size], 0xEE) << "Pack wrote past its room";
            // Inputs of up to 17 bytes come back with a packed size equal to their size, meaning
            // they are stored.
            if (n <= 17) {
                EXPECT_EQ(packed_size, n) << "small inputs are stored";
            }
            Bytes output(size + 1, 0xEE);
            EXPECT_EQ(Comprex::Unpack(packed.data(), output.data(), packed_size, n), n);
            EXPECT_EQ(output[size], 0xEE) << "Unpack wrote past its room";
            output.resize(size);
            EXPECT_TRUE(output == input);
        }
    }
}

TEST(Comprex, CompressibleDataShrinks) {
    const Bytes text = MakeInput(Kind::Text, 10000, 5);
    Bytes packed(text.size());
    // 10000 bytes of text must shrink below 6000, while 10000 random bytes cannot shrink and are
    // stored at their full size.
    EXPECT_LT(Comprex::Pack(text.data(), packed.data(), 10000), 6000u);
    const Bytes noise = MakeInput(Kind::Random, 10000, 6);
    EXPECT_EQ(Comprex::Pack(noise.data(), packed.data(), 10000), 10000u) << "noise is stored";
}

TEST(Comprex, HundredEqualBytesPackToFortyOneBytes) {
    const Bytes input(100, 'a');
    Bytes packed(100);
    ASSERT_EQ(Comprex::Pack(input.data(), packed.data(), 100), 41u);
    // Group 1: literal, copy (distance 1, length 66), then six literals.
    EXPECT_EQ(packed[0], 0x02);
    EXPECT_EQ(packed[1], 'a');
    // A copy item holds its length minus 3 shifted left by two bits, followed by the distance;
    // distance 1 repeats the byte just written 66 times.
    EXPECT_EQ(packed[2], (66 - 3) << 2);
    EXPECT_EQ(packed[3], 1);
    // The remaining 33 literals fill four more groups with clear control bytes.
    EXPECT_EQ(packed[10], 0x00);
    Bytes output(100);
    EXPECT_EQ(Comprex::Unpack(packed.data(), output.data(), 41, 100), 100u);
    EXPECT_TRUE(output == input);
}

TEST(Comprex, UnpackOfStoredBlockCopies) {
    const Bytes input = MakeInput(Kind::Random, 300, 3);
    Bytes output(300);
    // A packed size equal to the unpacked size marks a stored block, which is copied as is.
    EXPECT_EQ(Comprex::Unpack(input.data(), output.data(), 300, 300), 300u);
    EXPECT_TRUE(output == input);
    // A block longer than the unpacked size is stored as well: only the
    // unpacked size is copied.
    Bytes small(10, 0xEE);
    EXPECT_EQ(Comprex::Unpack(input.data(), small.data(), 300, 9), 9u);
    EXPECT_EQ(small[9], 0xEE);
}

// Corrupt streams stop with what was produced, never touching memory outside
// the buffers (the sanitizers check that part).
TEST(Comprex, CorruptStreamsStopEarly) {
    struct Case {
        const char* what;
        Bytes packed;
        unsigned unpacked_size;
        unsigned expected;
    };
    const Case cases[] = {
        {"copy reaching before the start", {0x01, 0x00, 0x05}, 50, 0},
        {"copy further back than produced", {0x02, 'a', 0x00, 0x02}, 50, 1},
        {"copy with distance 0", {0x02, 'a', 0x00, 0x00}, 50, 1},
        {"copy item cut off by the end", {0x02, 'a', 0x00}, 50, 1},
        {"control byte without items", {0x00}, 50, 0},
        {"copy cut short when the output is full", {0x02, 'a', 0xFC, 0x01}, 10, 10},
        {"input ends inside a group", {0x00, 'a', 'b', 'c'}, 50, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The sentinel one past unpacked_size shows whether the decoder wrote beyond its room
        // before stopping.
        Bytes output(c.unpacked_size + 1, 0xEE);
        EXPECT_EQ(Comprex::Unpack(c.packed.data(), output.data(), static_cast<unsigned>(c.packed.size()),
                                  c.unpacked_size),
                  c.expected);
        EXPECT_EQ(output[c.unpacked_size], 0xEE);
    }
}

TEST(Comprex, SizeInfoRoundTripAndHeader) {
    for (size_t size : kSizes) {
        SCOPED_TRACE(size);
        const Bytes input = MakeInput(Kind::Text, size, static_cast<unsigned>(size));
        void* block = nullptr;
        const unsigned total = Comprex::PackWithSizeInfo(input.data(), block, static_cast<unsigned>(size), 0);
        // An empty input gives no block at all and a total of 0.
        if (size == 0) {
            EXPECT_EQ(total, 0u);
            EXPECT_EQ(block, nullptr);
            continue;
        }
        ASSERT_NE(block, nullptr);
        ASSERT_GE(total, 7u);
        const unsigned char* header = static_cast<const unsigned char*>(block);
        // The first three header bytes are zero and the size field starts at byte 3, lowest byte
        // first; only its low 24 bits are compared here.
        EXPECT_EQ(header[0] | header[1] | header[2], 0);
        EXPECT_EQ(Comprex::UnpackedSizeOf(block, total), size);
        EXPECT_EQ(header[3] | (header[4] << 8) | (header[5] << 16), static_cast<int>(size & 0xFFFFFF));

        void* restored = nullptr;
        EXPECT_EQ(Comprex::UnpackWithSizeInfo(block, restored, total, 0), size);
        ASSERT_NE(restored, nullptr);
        EXPECT_EQ(std::memcmp(restored, input.data(), size), 0);
        // Both the packed block and the restored data are released here with std::free.
        std::free(restored);
        std::free(block);
    }
}

TEST(Comprex, SizeInfoRejectsShortAndForgedHeaders) {
    void* out = nullptr;
    const unsigned char short_block[6] = {0, 0, 0, 5, 0, 0};
    // A block of only six bytes is rejected: the result is 0 and out stays null.
    EXPECT_EQ(Comprex::UnpackWithSizeInfo(short_block, out, 6, 0), 0u);
    EXPECT_EQ(out, nullptr);

    // A header claiming 4 GiB over a few bytes must not allocate 4 GiB; it
    // yields only what the stream holds.
    const unsigned char forged[] = {0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 'z', 0xFC, 0x01};
    EXPECT_EQ(Comprex::UnpackWithSizeInfo(forged, out, sizeof(forged), 0), 67u);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(static_cast<unsigned char*>(out)[66], 'z');
    std::free(out);
}

}  // namespace
