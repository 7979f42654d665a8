/*
 * Implements the LZ format described in the header, plus the wrappers that write and read its
 * 7-byte size header. Pack looks up earlier occurrences of three bytes through a 256-entry table
 * holding the last position seen for each hash. It emits groups of one control byte and eight
 * items, and falls back to copying the input once the output nears n. Unpack walks the same groups
 * and checks bounds before every read and write. The size-info forms only handle the header and
 * the buffer, then call Pack or Unpack.
 */
#include "engine/foundation/comprex.h"

#include <cstdlib>
#include <cstring>

#include "engine/foundation/types.h"

namespace KX {

namespace {

constexpr unsigned kMinMatch = 3;
constexpr unsigned kMaxMatch = 66;
constexpr unsigned kMaxDistance = 1023;
// A group is 1 control byte and 8 items of at most 2 bytes.
constexpr unsigned kGroupMargin = 17;
// One copy item (2 bytes) yields at most 66 bytes, so no stream can produce
// more than 33 bytes per input byte.
constexpr u64 kMaxExpansion = kMaxMatch / 2;

void StoreU32LE(u8* at, u32 value) {
    at[0] = static_cast<u8>(value);
    at[1] = static_cast<u8>(value >> 8);
    at[2] = static_cast<u8>(value >> 16);
    at[3] = static_cast<u8>(value >> 24);
}

u32 LoadU32LE(const u8* at) {
    return static_cast<u32>(at[0]) | (static_cast<u32>(at[1]) << 8) |
           (static_cast<u32>(at[2]) << 16) | (static_cast<u32>(at[3]) << 24);
}

}  // namespace

unsigned Comprex::Pack(const void* in_bytes, void* out_bytes, unsigned n) {
    const u8* in = static_cast<const u8*>(in_bytes);
    u8* out = static_cast<u8*>(out_bytes);
    u16 table[256] = {};
    // Starting at 128 makes the first shift reach 256, so a group is opened before the very first
    // item.
    unsigned control_bit = 128;
    unsigned control_at = 0;
    unsigned pos = 0;
    unsigned o = 0;
    while (pos < n) {
        control_bit <<= 1;
        if (control_bit == 256) {
            // Give up when a whole group might no longer fit below n bytes.
            if (static_cast<s64>(o) >= static_cast<s64>(n) - kGroupMargin) {
                std::memcpy(out, in, n);
                return n;
            }
            control_at = o;
            out[o++] = 0;
            control_bit = 1;
        }
        // Extending a match reads up to 65 bytes past pos, so the last 65 bytes are always written
        // as literals.
        if (n - pos < kMaxMatch) {
            out[o++] = in[pos++];
            continue;
        }
        const u8 b0 = in[pos];
        const u8 b1 = in[pos + 1];
        const u8 b2 = in[pos + 2];
        const unsigned h = (b2 ^ (b0 + 13u) ^ (b1 - 13u)) & 255u;
        // The stored position is 16 bits and the distance is masked to 10, so the candidate can be
        // stale or wrong; the three-byte comparison below and d <= pos keep this to a missed match
        // and keep reads inside the input.
        const unsigned d = (pos - table[h]) & kMaxDistance;
        table[h] = static_cast<u16>(pos);
        if (d != 0 && d <= pos && in[pos - d] == b0 && in[pos - d + 1] == b1 &&
            in[pos - d + 2] == b2) {
            unsigned length = kMinMatch;
            while (length < kMaxMatch && in[pos - d + length] == in[pos + length])
                ++length;
            out[control_at] = static_cast<u8>(out[control_at] | control_bit);
            // Example: length 10, distance 500 (high bits 1, low 244) give B0 = (7 << 2) | 1 = 29
            // and B1 = 244.
            out[o++] = static_cast<u8>(((length - kMinMatch) << 2) | (d >> 8));
            out[o++] = static_cast<u8>(d & 255u);
            pos += length;
        } else {
            out[o++] = b0;
            ++pos;
        }
    }
    return o;
}

unsigned Comprex::Unpack(const void* in_bytes, void* out_bytes, unsigned packed_size,
                         unsigned unpacked_size) {
    const u8* in = static_cast<const u8*>(in_bytes);
    u8* out = static_cast<u8*>(out_bytes);
    // Matches Pack's fallback: a block as long as its output was stored unchanged.
    if (packed_size >= unpacked_size) {
        if (unpacked_size)
            std::memcpy(out, in, unpacked_size);
        return unpacked_size;
    }
    unsigned i = 0;
    unsigned o = 0;
    while (i < packed_size && o < unpacked_size) {
        const unsigned control = in[i++];
        for (unsigned bit = 0; bit < 8; ++bit) {
            if (i >= packed_size || o >= unpacked_size)
                return o;
            if (!(control & (1u << bit))) {
                out[o++] = in[i++];
                continue;
            }
            // A copy item needs both of its bytes.
            if (packed_size - i < 2)
                return o;
            const unsigned b0 = in[i];
            const unsigned b1 = in[i + 1];
            i += 2;
            const unsigned distance = ((b0 & 3u) << 8) + b1;
            // A distance beyond the bytes produced so far would read before the start of `out`.
            if (distance == 0 || distance > o)
                return o;
            unsigned length = (b0 >> 2) + kMinMatch;
            if (length > unpacked_size - o)
                length = unpacked_size - o;
            // Copying forward one byte at a time makes overlaps repeat data: distance 1, length 5
            // repeats the last byte five times.
            for (unsigned k = 0; k < length; ++k, ++o)
                out[o] = out[o - distance];
        }
    }
    return o;
}

unsigned Comprex::PackWithSizeInfo(const void* in, void*& out, unsigned n, unsigned) {
    if (n == 0)
        return 0;
    if (!out) {
        // n + 7 bytes suffice because Pack never returns more than n.
        out = std::malloc(static_cast<size_t>(n) + kSizeInfoHeader);
        if (!out)
            return 0;
    }
    u8* block = static_cast<u8*>(out);
    block[0] = block[1] = block[2] = 0;
    StoreU32LE(block + 3, n);
    return kSizeInfoHeader + Pack(in, block + kSizeInfoHeader, n);
}

unsigned Comprex::UnpackedSizeOf(const void* in, unsigned total) {
    if (total < kSizeInfoHeader)
        return 0;
    return LoadU32LE(static_cast<const u8*>(in) + 3);
}

unsigned Comprex::UnpackWithSizeInfo(const void* in, void*& out, unsigned total, unsigned) {
    if (total < kSizeInfoHeader)
        return 0;
    const unsigned packed_size = total - kSizeInfoHeader;
    // Kept as u64 so that 33 x packed_size cannot wrap: total 107 leaves 100 packed bytes, and a
    // header claiming 1,000,000 is cut to 3300.
    u64 unpacked_size = UnpackedSizeOf(in, total);
    // A stream cannot produce more than kMaxExpansion bytes per input byte;
    // limiting the output to that keeps a forged header from allocating
    // gigabytes without changing what a valid block yields.
    if (packed_size < unpacked_size && unpacked_size > kMaxExpansion * packed_size)
        unpacked_size = kMaxExpansion * packed_size;
    if (unpacked_size == 0)
        return 0;
    if (!out) {
        out = std::malloc(static_cast<size_t>(unpacked_size));
        if (!out)
            return 0;
    }
    return Unpack(static_cast<const u8*>(in) + kSizeInfoHeader, out, packed_size,
                  static_cast<unsigned>(unpacked_size));
}

}  // namespace KX
