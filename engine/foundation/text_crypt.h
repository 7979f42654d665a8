// KX::TextCrypt — the scrambled text form of data files.
//
// A scrambled text is an ordinary 8-bit string: the scrambled payload escaped
// with ToBase255 (so it holds no byte 0), then the checksum that ToBase255
// returned as 8 upper-case hexadecimal digits, then the 8-character marker
// "KXTXT1++" whose last character is "-" when the payload was packed with
// KX::Comprex (in the form with size information) before scrambling.
//
// DeCrypt leaves plain text untouched, so every reader of a text data file
// passes what it loaded through it and scrambled and plain files mix freely.
// The checksum does not depend on the key: a text scrambled with another key
// passes the check and yields wrong bytes.
#pragma once

#include "engine/foundation/tstring.h"

namespace KX {

// The marker that ends every scrambled text ("KXTXT1++").
extern const char text_crypt_header[];

class TextCrypt {
public:
    // The process-wide key: a NUL-terminated byte string. The game sets it at
    // start-up before the first data file is read; the online score service
    // swaps in its own around each request and restores the previous one.
    // It starts at a built-in default. Null or empty behaves like a key of one
    // byte 0 (no key bytes are mixed in).
    static const char* key;

    // Replaces `text` by its scrambled form; with `compress` the text is
    // packed first (an empty text then gives "00000000KXTXT1+-").
    static void EnCrypt(TString& text, bool compress);

    // Replaces a scrambled `text` by its payload and returns true. A text of
    // 8 characters or fewer, or one whose last 8 characters do not start with
    // "KXTXT1+", is plain: it stays as it is and the result is true. Returns
    // false when the checksum is malformed (text unchanged) or does not match
    // (text left partly decoded). Never reads or writes outside the text,
    // whatever it holds.
    static bool DeCrypt(TString& text);
};

}  // namespace KX
