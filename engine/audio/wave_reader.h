// Readers that turn a sound file image into 16-bit (or 8-bit) PCM samples,
// without touching the audio library, so they can be checked and fuzzed on
// their own.
//
// RIFF WAVE (little-endian) is accepted only in its plain form: at least 45
// bytes; "RIFF", a size field that plus 8 equals the file size, "WAVE",
// "fmt " with a chunk of at least 16 bytes, PCM (format 1) with 1 or 2
// channels of 8- or 16-bit samples (any other sample size is refused, never
// played as another), and the "data" chunk directly after the format chunk.
// The data chunk's length must fit in the file (a longer one is refused
// rather than read past the end) and, as for Ogg effects, hold at most
// kMaxDecodedSoundBytes; a trailing partial sample frame is dropped.
//
// Ogg Vorbis effects are decoded whole from the file image (as a stream that
// cannot seek), 1 or 2 channels, into 16-bit signed little-endian samples
// in the shared OggSfxDecodeBuffer; at most kMaxDecodedSoundBytes are kept.
#pragma once

#include "engine/foundation/types.h"

namespace KX {

// Longest decoded effect kept in memory (bytes of samples).
constexpr u32 kMaxDecodedSoundBytes = 32u * 1024u * 1024u;

// Samples described by a reader. `samples` points into the file image (WAVE)
// or into OggSfxDecodeBuffer (Ogg) and lives as long as that storage.
struct PcmView {
    const unsigned char* samples = nullptr;
    u32 size = 0;          // bytes
    u32 channels = 0;      // 1 or 2
    u32 rate = 0;          // frames per second
    u32 bits = 16;         // 8 or 16
};

// Why a reader refused a file, for messages; null on success.
using PcmError = const char*;

// Reads a RIFF WAVE image. Null and `out` filled on success, else a short
// description of the fault.
PcmError ReadWave(const unsigned char* data, u32 size, PcmView& out);

// Decodes an Ogg Vorbis image into the shared decode buffer.
PcmError DecodeOggSound(const unsigned char* data, u32 size, PcmView& out);

// The process-wide growable buffer every Ogg effect is decoded into: 327680
// bytes at first use, grown by 32768 bytes whenever fewer than 16384 bytes
// are free before a read. Freed at exit.
class OggSfxDecodeBuffer {
public:
    static OggSfxDecodeBuffer& Access();
    ~OggSfxDecodeBuffer();

    // Makes sure at least 16384 bytes are free after `used`; false when the
    // buffer cannot grow.
    bool AddPacket();
    unsigned char* CurrentPacket() { return data + used; }

    unsigned char* data = nullptr;
    u32 capacity = 0;
    u32 used = 0;
};

}  // namespace KX
