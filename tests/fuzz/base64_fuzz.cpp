// libFuzzer harness for the Base64 decoder.
//
// The input is decoded as Base64 text (any bytes, valid or not), and encoded
// and decoded again, which must restore it exactly. Any access outside a
// buffer is caught by AddressSanitizer; a failed round trip traps.
#include <cstddef>
#include <cstdint>

#include "engine/foundation/encodings.h"
#include "engine/foundation/tstring.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const KX::TString text(reinterpret_cast<const char*>(data), static_cast<KX::u32>(size));
    KX::TString decoded;
    KX::FromBase64x(decoded, text);
    if (decoded.Length() > size)
        __builtin_trap();

    KX::TString encoded;
    KX::ToBase64x(encoded, data, static_cast<unsigned>(size));
    KX::TString round_trip;
    KX::FromBase64x(round_trip, encoded);
    if (round_trip != text)
        __builtin_trap();
    return 0;
}
