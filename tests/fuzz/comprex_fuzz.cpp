// libFuzzer harness for the compressor's readers.
//
// Input: 2 bytes of unpacked size (little-endian, 0..65535), then a packed
// stream. Unpack writes into a heap block of exactly that size, so any write
// past it is caught by AddressSanitizer. The same bytes are also read as a
// block with size information (header included), and packed and unpacked
// again, which must restore them exactly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/foundation/comprex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > (1u << 20))
        return 0;
    const unsigned n = static_cast<unsigned>(size);
    const unsigned unpacked_size = data[0] | (data[1] << 8);
    const unsigned packed_size = n - 2;

    // Exact-size copies: reading past the input is caught as well.
    uint8_t* packed = static_cast<uint8_t*>(std::malloc(packed_size ? packed_size : 1));
    std::memcpy(packed, data + 2, packed_size);
    uint8_t* out = static_cast<uint8_t*>(std::malloc(unpacked_size ? unpacked_size : 1));
    if (KX::Comprex::Unpack(packed, out, packed_size, unpacked_size) > unpacked_size)
        __builtin_trap();
    std::free(out);
    std::free(packed);

    uint8_t* block = static_cast<uint8_t*>(std::malloc(n));
    std::memcpy(block, data, n);
    void* restored = nullptr;
    const unsigned produced = KX::Comprex::UnpackWithSizeInfo(block, restored, n, 0);
    if (produced > KX::Comprex::UnpackedSizeOf(block, n))
        __builtin_trap();
    std::free(restored);

    uint8_t* repacked = static_cast<uint8_t*>(std::malloc(n));
    const unsigned repacked_size = KX::Comprex::Pack(block, repacked, n);
    uint8_t* again = static_cast<uint8_t*>(std::malloc(n));
    if (repacked_size > n || KX::Comprex::Unpack(repacked, again, repacked_size, n) != n ||
        std::memcmp(again, block, n) != 0)
        __builtin_trap();
    std::free(again);
    std::free(repacked);
    std::free(block);
    return 0;
}
