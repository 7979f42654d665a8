/*
 * Checks and decodes effect files into a PcmView and returns null on success, else a short
 * message. ReadWave points into the given image without copying. DecodeOggSound decodes into one
 * growing buffer owned by the OggSfxDecodeBuffer singleton, so its samples stay valid only until
 * the next DecodeOggSound call. Both trim the size to whole frames.
 */
#include "engine/audio/wave_reader.h"

#include <cstdlib>
#include <cstring>

#include <vorbis/vorbisfile.h>

namespace KX {

namespace {

// Little-endian. p[3] is widened before the 24-bit shift so that the shift never reaches an int's
// sign bit.
u32 Read32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (u32(p[3]) << 24); }
u32 Read16(const unsigned char* p) { return p[0] | (p[1] << 8); }

constexpr u32 kOggFirstSize = 0x50000;
constexpr u32 kOggGrowStep = 32768;
constexpr u32 kOggReadSize = 16384;

// The decoder reads nothing beyond the image it was given at opening.
size_t ReadNothing(void*, size_t, size_t, void*) { return 0; }

}  // namespace

PcmError ReadWave(const unsigned char* data, u32 size, PcmView& out) {
    // 12 bytes of RIFF header, an 8-byte fmt header with 16 bytes of body, and an 8-byte data
    // header make 44, so at least one sample byte is required.
    if (!data || size < 45)
        return "too short for a WAVE file";
    if (std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return "not a RIFF WAVE file";
    // The RIFF size counts everything after its first 8 bytes; u64 keeps a size near 4 GiB from
    // wrapping.
    if (u64(Read32(data + 4)) + 8 != size)
        return "RIFF size does not match the file size";
    if (std::memcmp(data + 12, "fmt ", 4) != 0)
        return "no format chunk";
    const u32 fmt_size = Read32(data + 16);
    if (fmt_size < 16)
        return "format chunk too short";
    if (Read16(data + 20) != 1)
        return "not PCM";
    const u32 channels = Read16(data + 22);
    if (channels != 1 && channels != 2)
        return "not mono or stereo";
    // The data chunk must follow the format chunk directly; with fmt_size 16 it starts at 36, and
    // any chunk in between is refused.
    const u64 data_chunk = 20ull + fmt_size;
    if (data_chunk + 8 > size || std::memcmp(data + data_chunk, "data", 4) != 0)
        return "no data chunk after the format chunk";
    const u32 length = Read32(data + data_chunk + 4);
    // Cannot go below zero: data_chunk + 8 <= size was checked above.
    if (length > size - (data_chunk + 8))
        return "data chunk longer than the file";
    const u32 bits = Read16(data + 34);
    if (bits != 8 && bits != 16)
        return "samples are neither 8 nor 16 bits";
    if (length > kMaxDecodedSoundBytes)
        return "more than 32 MiB of samples";
    out.channels = channels;
    out.rate = Read32(data + 24);
    out.bits = bits;
    if (out.rate == 0)
        return "sample rate 0";
    const u32 frame = channels * (out.bits / 8);
    out.samples = data + data_chunk + 8;
    // Example: stereo 16-bit (4-byte frames) with length 1003 keeps 1000 bytes.
    out.size = length - length % frame;
    return nullptr;
}

OggSfxDecodeBuffer& OggSfxDecodeBuffer::Access() {
    static OggSfxDecodeBuffer instance;
    return instance;
}

OggSfxDecodeBuffer::~OggSfxDecodeBuffer() { std::free(data); }

// After success at least kOggReadSize bytes are free past `used`. The grow step is at least one
// read, so one growth is enough. A failed realloc keeps the old block.
bool OggSfxDecodeBuffer::AddPacket() {
    if (!data) {
        data = static_cast<unsigned char*>(std::malloc(kOggFirstSize));
        if (!data)
            return false;
        capacity = kOggFirstSize;
    }
    if (capacity - used >= kOggReadSize)
        return true;
    unsigned char* grown = static_cast<unsigned char*>(std::realloc(data, capacity + kOggGrowStep));
    if (!grown)
        return false;
    data = grown;
    capacity += kOggGrowStep;
    return true;
}

PcmError DecodeOggSound(const unsigned char* data, u32 size, PcmView& out) {
    if (!data || size == 0)
        return "empty file";
    OggVorbis_File vf;
    const ov_callbacks callbacks = {ReadNothing, nullptr, nullptr, nullptr};
    // The decoder copies the image into its own buffer as initial data.
    if (ov_open_callbacks(nullptr, &vf, reinterpret_cast<const char*>(data), static_cast<long>(size),
                          callbacks) < 0)
        return "not an Ogg Vorbis stream";
    const vorbis_info* info = ov_info(&vf, -1);
    if (!info || (info->channels != 1 && info->channels != 2) || info->rate <= 0) {
        ov_clear(&vf);
        return "Ogg Vorbis stream is not mono or stereo";
    }
    out.channels = static_cast<u32>(info->channels);
    out.rate = static_cast<u32>(info->rate);
    out.bits = 16;
    OggSfxDecodeBuffer& buffer = OggSfxDecodeBuffer::Access();
    // Restarts at the buffer's beginning, overwriting the samples of the previous decode.
    buffer.used = 0;
    int bitstream = 0;
    PcmError error = nullptr;
    for (;;) {
        // Checked before each read, so the result can pass the limit by at most one read of 16384
        // bytes.
        if (buffer.used >= kMaxDecodedSoundBytes) {
            error = "decoded effect too long";
            break;
        }
        if (!buffer.AddPacket()) {
            error = "out of memory";
            break;
        }
        // Little-endian (0), 16-bit words (2), signed (1).
        const long got = ov_read(&vf, reinterpret_cast<char*>(buffer.CurrentPacket()),
                                 static_cast<int>(kOggReadSize), 0, 2, 1, &bitstream);
        // 0 at the end, or any negative result, stops decoding and keeps the samples decoded so
        // far.
        if (got < 1)
            break;
        buffer.used += static_cast<u32>(got);
    }
    ov_clear(&vf);
    if (error)
        return error;
    const u32 frame = out.channels * 2;
    out.samples = buffer.data;
    // Example: mono (2-byte frames) with 10001 bytes used keeps 10000.
    out.size = buffer.used - buffer.used % frame;
    if (out.size == 0)
        return "no samples";
    return nullptr;
}

}  // namespace KX
