// libFuzzer harness for the sound file readers.
//
// The first byte chooses the reader for the rest of the input: even bytes
// the RIFF WAVE reader, odd bytes the Ogg Vorbis effect decoder. What a
// reader accepts must lie inside the input (WAVE) or the decode buffer
// (Ogg) and be whole sample frames, or the harness traps; reads outside a
// buffer are caught by AddressSanitizer.
#include <cstddef>
#include <cstdint>

#include "engine/audio/wave_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 0xFFFFFFFFu)
        return 0;
    const unsigned char* file = data + 1;
    const KX::u32 length = static_cast<KX::u32>(size - 1);
    KX::PcmView pcm;
    if ((data[0] & 1) == 0) {
        if (KX::ReadWave(file, length, pcm))
            return 0;
        if (pcm.samples < file || pcm.samples + pcm.size > file + length)
            __builtin_trap();
    } else {
        if (KX::DecodeOggSound(file, length, pcm))
            return 0;
        const KX::OggSfxDecodeBuffer& buffer = KX::OggSfxDecodeBuffer::Access();
        if (pcm.samples != buffer.data || pcm.size > buffer.used || pcm.size > KX::kMaxDecodedSoundBytes)
            __builtin_trap();
    }
    const KX::u32 frame = pcm.channels * (pcm.bits / 8);
    if ((pcm.channels != 1 && pcm.channels != 2) || pcm.rate == 0 || pcm.size % frame != 0)
        __builtin_trap();
    return 0;
}
