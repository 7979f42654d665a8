/*
 * Converts score-service commands to and from their package form: the command is scrambled by
 * TextCrypt, then encoded as Base64 with "+" and "/" replaced for use in URLs. Both directions
 * take one mutex, set the process-wide TextCrypt key to the caller's key only around the scramble
 * or unscramble, and then restore the previous key. Other users of TextCrypt therefore get their
 * own key back afterward.
 */
#include "engine/online/tallow_package.h"

#include <cstring>
#include <mutex>

#include "engine/foundation/encodings.h"
#include "engine/foundation/text_crypt.h"

namespace KX {

namespace {

// TextCrypt reads its key from one process-wide variable.
std::mutex& KeyLock() {
    // A function-local static is built once, safely, on first use, whichever direction runs first.
    static std::mutex lock;
    return lock;
}

bool IsUrlSafeBase64(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '=';
}

}  // namespace

void EncodeTallowPackage(const char* command, const char* key, TString& out) {
    TString text(command);
    {
        std::lock_guard<std::mutex> lock(KeyLock());
        const char* previous = TextCrypt::key;
        TextCrypt::key = key;
        TextCrypt::EnCrypt(text, false);
        TextCrypt::key = previous;
    }
    out.Clear();
    ToBase64x(out, reinterpret_cast<const unsigned char*>(text.c_str()), text.Length());
    MakeBase64URLCompatible(out);
}

bool DecodeTallowPackage(const char* package, size_t length, const char* key, TString& command) {
    command.Clear();
    if (!package || length == 0 || length > kMaxTallowPackageLength)
        return false;
    // Padding is optional: some query parsers drop a trailing "=".
    while (length > 0 && package[length - 1] == '=')
        --length;
    TString standard;
    for (size_t i = 0; i < length; ++i) {
        const char c = package[i];
        // Once the trailing padding is stripped, any "=" still present is inside the text and is
        // rejected.
        if (!IsUrlSafeBase64(c) || c == '=')
            return false;
        standard += c == '-' ? '+' : c == '_' ? '/' : c;
    }
    // A single leftover character carries only six bits, not a whole byte, so it cannot be valid.
    // Two or three leftover characters are padded, so 6 characters become 8 with "==".
    if (standard.Length() % 4 == 1)
        return false;
    while (standard.Length() % 4 != 0)
        standard += '=';
    TString text;
    FromBase64x(text, standard);
    // Only the uncompressed form: checksum (8) + marker (8) after a payload.
    static const char kMarker[] = "KXTXT1++";
    const u32 n = text.Length();
    // Requiring more than 16 bytes leaves at least one payload byte before the checksum and
    // marker. The strlen test rejects a byte 0 anywhere in the decoded text.
    if (n <= 16 || std::memcmp(text.c_str() + n - 8, kMarker, 8) != 0 || std::strlen(text.c_str()) != n)
        return false;
    bool ok;
    {
        std::lock_guard<std::mutex> lock(KeyLock());
        const char* previous = TextCrypt::key;
        TextCrypt::key = key;
        ok = TextCrypt::DeCrypt(text);
        TextCrypt::key = previous;
    }
    // The payload is checked again after unscrambling: it must be non-empty and contain no byte 0.
    if (!ok || std::strlen(text.c_str()) != text.Length() || text.IsEmpty())
        return false;
    command = text;
    return true;
}

}  // namespace KX
