// Byte-to-text encodings used by the settings groups, the online score service
// and the data-file scrambler.
#pragma once

#include "engine/foundation/tstring.h"
#include "engine/foundation/types.h"

namespace KX {

// Appends the standard Base64 encoding (RFC 4648 alphabet, '=' padding) of n
// bytes to `out`; nothing for n = 0. Returns the new length of `out`.
u32 ToBase64x(TString& out, const unsigned char* data, unsigned n);

// out = the bytes decoded from standard Base64 `text`. Decoding stops at the
// end of the text or at the first '='; a group cut short by '=' after 2 or 3
// characters yields 1 or 2 bytes; an incomplete group at the end without '='
// yields nothing. A character outside the alphabet ('-' and '_' included) ends
// decoding there. Never reads past the text.
void FromBase64x(TString& out, const TString& text);

// '+' becomes '-' and '/' becomes '_' (padding kept).
void MakeBase64URLCompatible(TString& text);

// Replaces `out` by an escaped copy of n bytes without NUL bytes: 0x00 becomes
// 0xFF 0xFD, 0xFF becomes 0xFF 0xFE, other bytes are copied. Returns
// n x (sum of the input bytes), modulo 2^32.
u32 ToBase255(TString& out, const unsigned char* data, unsigned n);

// The reverse, in place: 0xFF 0xFD gives 0x00, 0xFF followed by any other byte
// gives 0xFF (both bytes consumed), a lone trailing 0xFF gives 0xFF, other
// bytes are copied. Returns (sum of the output bytes) x (output length).
u32 FromBase255(TString& text);

// Replaces every double quote, single quote and byte 1..31 by a space.
void MakeXMLConform(TString& text);

}  // namespace KX
