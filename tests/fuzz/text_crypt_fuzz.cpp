// libFuzzer harness for the scrambled text form.
//
// The first byte chooses what to do with the rest of the input:
//   0: DeCrypt it as it is (almost always plain text, or a rejected checksum);
//   1: scramble it, mark it as packed and DeCrypt that, so arbitrary bytes
//      reach the unpacker behind a valid checksum;
//   2: scramble it with and without packing and check that DeCrypt restores
//      it exactly.
// Any read or write outside a buffer is caught by AddressSanitizer; a failed
// round trip traps.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "engine/foundation/text_crypt.h"
#include "engine/foundation/tstring.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const unsigned mode = data[0] % 3;
    const KX::TString input(reinterpret_cast<const char*>(data + 1), static_cast<KX::u32>(size - 1));
    KX::TString text(input);
    switch (mode) {
    case 0:
        KX::TextCrypt::DeCrypt(text);
        break;
    case 1:
        KX::TextCrypt::EnCrypt(text, false);
        text[text.Length() - 1] = '-';
        if (!KX::TextCrypt::DeCrypt(text))
            __builtin_trap();
        break;
    default:
        for (bool compress : {false, true}) {
            KX::TString copy(input);
            KX::TextCrypt::EnCrypt(copy, compress);
            if (!KX::TextCrypt::DeCrypt(copy) || copy != input)
                __builtin_trap();
        }
        break;
    }
    return 0;
}
