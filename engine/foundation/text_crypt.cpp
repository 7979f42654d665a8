/*
 * Turns a text into its scrambled form and back. EnCrypt optionally packs the text with Comprex,
 * scrambles it byte by byte from the end with the process key, escapes it with ToBase255 and
 * appends the checksum digits and the marker. DeCrypt checks the marker and checksum, unescapes in
 * place, runs the same walk backwards and unpacks when the marker says so. Both directions restart
 * the key walk at the key's first byte, so a text decodes only with the key it was scrambled with.
 */
#include "engine/foundation/text_crypt.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/foundation/comprex.h"
#include "engine/foundation/encodings.h"
#include "engine/foundation/utils.h"

namespace KX {

const char text_crypt_header[] = "KXTXT1++";

// Read afresh by every EnCrypt and DeCrypt call, so changing it affects only later calls.
const char* TextCrypt::key = "KXEngine/TextCrypt/DefaultKey";

namespace {

constexpr u32 kMarkerLength = 8;
constexpr u32 kChecksumLength = 8;

// Walks the key cyclically. A null or empty key yields 0 bytes.
class KeyCursor {
public:
    explicit KeyCursor(const char* key) : key_(key && *key ? key : "") {}
    u8 Next() {
        const u8 byte = static_cast<u8>(key_[index_]);
        // Wraps to the start when the following byte ends the key, so a key of length 3 gives its
        // bytes 0, 1, 2, 0, 1, 2 and so on.
        if (byte != 0 && key_[++index_] == 0)
            index_ = 0;
        return byte;
    }

private:
    const char* key_;
    u32 index_ = 0;
};

// Reads exactly 8 hexadecimal digits; false when any is not one.
bool ParseChecksum(const char* digits, u32& value) {
    value = 0;
    for (u32 i = 0; i < kChecksumLength; ++i) {
        const int d = HexDigitValue(digits[i]);
        if (d < 0)
            return false;
        // Each digit shifts the earlier ones up by four bits, so "0000001F" gives 31.
        value = (value << 4) | static_cast<u32>(d);
    }
    return true;
}

}  // namespace

void TextCrypt::EnCrypt(TString& text, bool compress) {
    // Payload P: the text itself or its packed form.
    u8* packed = nullptr;
    const u8* payload = reinterpret_cast<const u8*>(text.c_str());
    u32 n = text.Length();
    if (compress) {
        void* block = nullptr;
        n = Comprex::PackWithSizeInfo(text.c_str(), block, text.Length(), 0);
        packed = static_cast<u8*>(block);
        payload = packed;
    }
    // The payload length's low byte is mixed into every byte, so n = 300 gives m = 44, as does n =
    // 44.
    const u8 m = static_cast<u8>(n & 255u);

    // Scramble from the last byte to the first, chaining each result into the
    // next so that a change anywhere spreads towards the front.
    u8* scrambled = n ? static_cast<u8*>(std::malloc(n)) : nullptr;
    if (n && !scrambled) {
        std::free(packed);
        return;
    }
    KeyCursor cursor(key);
    u8 prev = m;
    // Counts i from n - 1 down to 0; with n = 0 the loop never runs and no block is needed.
    for (u32 i = n; i-- > 0;) {
        scrambled[i] = static_cast<u8>(prev ^ payload[i] ^ cursor.Next() ^ m);
        prev = scrambled[i];
    }
    std::free(packed);

    TString result;
    // ToBase255 escapes the bytes so the result holds no byte 0 and returns the checksum that
    // DeCrypt compares against.
    const u32 checksum = ToBase255(result, scrambled, n);
    std::free(scrambled);
    result.ConcatPrintf("%08X%s", checksum, text_crypt_header);
    // Only the marker's last character records packing, which is why DeCrypt compares just its
    // first 7 characters.
    if (compress)
        result[result.Length() - 1] = '-';
    text = static_cast<TString&&>(result);
}

bool TextCrypt::DeCrypt(TString& text) {
    const u32 length = text.Length();
    if (length <= kMarkerLength ||
        std::memcmp(text.c_str() + length - kMarkerLength, text_crypt_header, kMarkerLength - 1) != 0)
        return true;
    const bool compressed = text[length - 1] == '-';
    // A scrambled text needs its 8 checksum digits between the body and the marker.
    if (length - kMarkerLength < kChecksumLength)
        return false;
    const u32 body_length = length - kMarkerLength - kChecksumLength;
    u32 expected = 0;
    if (!ParseChecksum(text.c_str() + body_length, expected))
        return false;
    // Drops the digits and marker so FromBase255 sees only the escaped body.
    text.Truncate(body_length);
    if (FromBase255(text) != expected)
        return false;

    // The unescaped length equals EnCrypt's n, so m comes out the same.
    const u32 n = text.Length();
    const u8 m = static_cast<u8>(n & 255u);
    KeyCursor cursor(key);
    u8 prev = m;
    // Walks in EnCrypt's order and keeps the scrambled byte as prev, so each XOR term from EnCrypt
    // cancels and the payload byte returns.
    for (u32 i = n; i-- > 0;) {
        const u8 c = static_cast<u8>(text[i]);
        text[i] = static_cast<char>(c ^ m ^ prev ^ cursor.Next());
        prev = c;
    }

    if (compressed) {
        void* unpacked = nullptr;
        // Unpacks from exactly n bytes because the packed payload may contain byte 0.
        const u32 produced = Comprex::UnpackWithSizeInfo(text.c_str(), unpacked, n, 0);
        text.Set(static_cast<const char*>(unpacked), produced);
        std::free(unpacked);
    }
    return true;
}

}  // namespace KX
