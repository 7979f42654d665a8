// KX::Comprex — the engine's small LZ compressor.
//
// A packed stream is a sequence of groups: one control byte followed by up to
// eight items, bit 0 of the control byte describing the first item. A clear
// bit is a literal (one byte, appended to the output); a set bit is a copy of
// two bytes B0 B1: length (B0 >> 2) + 3 (3..66), distance ((B0 & 3) << 8) + B1
// (1..1023); the bytes are copied one at a time from `distance` bytes before
// the current end of the output, so a copy may overlap what it produces.
//
// A packed block is such a stream, or the input unchanged ("stored") when
// packing would not make it smaller; the reader tells them apart by comparing
// the packed size with the unpacked size (stored when packed >= unpacked).
//
// The form with size information prefixes the block with 7 bytes: 3 filler
// bytes (written 0, ignored) and the unpacked size as unsigned 32-bit
// little-endian at offset 3.
//
// The readers never read or write outside the buffers they are given,
// whatever the input: corrupt streams end the decoding with what has been
// produced so far.
#pragma once

namespace KX {

class Comprex {
public:
    // Size of the header of the form with size information.
    static constexpr unsigned kSizeInfoHeader = 7;

    // Packs `n` bytes of `in` into `out`, which must have room for `n` bytes.
    // Returns the packed size, never above `n`; exactly `n` means the input
    // was stored unchanged (always so for n <= 17). Allocates nothing.
    static unsigned Pack(const void* in, void* out, unsigned n);

    // Restores up to `unpacked_size` bytes into `out` (room for
    // `unpacked_size` bytes) from `packed_size` bytes of `in`. When
    // packed_size >= unpacked_size the block is stored and `unpacked_size`
    // bytes are copied. Returns the number of bytes produced; decoding stops
    // early at the end of the input, at a copy reaching before the start of
    // the output (or with distance 0) and at a copy item cut off by the end of
    // the input.
    static unsigned Unpack(const void* in, void* out, unsigned packed_size, unsigned unpacked_size);

    // Packs `n` bytes into the form with size information. When `out` is null
    // a buffer of n + 7 bytes is allocated with malloc and returned in `out`
    // (the caller frees it with free); otherwise `out` must have room for
    // n + 7 bytes. Returns 7 + the packed size, or 0 for n = 0 (then nothing
    // is allocated). `pad` must be 0; no other layout exists.
    static unsigned PackWithSizeInfo(const void* in, void*& out, unsigned n, unsigned pad);

    // Unpacks `total` bytes of the form with size information. When `out` is
    // null a buffer is allocated with malloc (the caller frees it with free;
    // it stays null when nothing could be allocated); a non-null `out` must
    // have room for UnpackedSizeOf(in, total) bytes. Returns the number of
    // bytes produced, 0 when `total` is below the 7-byte header. A header
    // claiming more than the block can possibly hold allocates only what the
    // block can produce. `pad` must be 0.
    static unsigned UnpackWithSizeInfo(const void* in, void*& out, unsigned total, unsigned pad);

    // The unpacked size stated in the header of a block with size
    // information; 0 when `total` is below the header.
    static unsigned UnpackedSizeOf(const void* in, unsigned total);
};

}  // namespace KX
