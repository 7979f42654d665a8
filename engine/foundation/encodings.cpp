/*
 * Implements Base64 encoding and decoding, the URL-safe character swap, a NUL-free escaping that
 * returns a length-times-sum checksum, and the replacement of characters that would break an XML
 * attribute. Decoding and escaping build into a local TString and move it into `out`, so `out` is
 * replaced only once the result is complete; FromBase255 rewrites its text in place.
 */
#include "engine/foundation/encodings.h"

namespace KX {

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Value of a Base64 character, or -1 outside the alphabet.
int Base64Value(unsigned char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

}  // namespace

// Each three bytes form a 24-bit group read as four 6-bit indices; missing bytes give '='. One
// byte 0x4D gives group 0x4D0000, indices 19 and 16, and "TQ==".
u32 ToBase64x(TString& out, const unsigned char* data, unsigned n) {
    for (unsigned i = 0; i < n; i += 3) {
        unsigned left = n - i;
        u32 group = static_cast<u32>(data[i]) << 16;
        if (left > 1)
            group |= static_cast<u32>(data[i + 1]) << 8;
        if (left > 2)
            group |= data[i + 2];
        char quad[4] = {kAlphabet[(group >> 18) & 63], kAlphabet[(group >> 12) & 63],
                        left > 1 ? kAlphabet[(group >> 6) & 63] : '=', left > 2 ? kAlphabet[group & 63] : '='};
        out.Append(quad, 4);
    }
    return out.Length();
}

void FromBase64x(TString& out, const TString& text) {
    TString decoded;
    u32 group = 0;
    unsigned in_group = 0;
    // Every fourth valid character completes a group and appends three bytes; the loop stops at
    // the first character outside the alphabet, '=' included.
    for (u32 i = 0; i < text.Length(); ++i) {
        int v = Base64Value(static_cast<unsigned char>(text[i]));
        if (v < 0)
            break;
        group = (group << 6) | static_cast<u32>(v);
        if (++in_group == 4) {
            char bytes[3] = {static_cast<char>(group >> 16), static_cast<char>(group >> 8), static_cast<char>(group)};
            decoded.Append(bytes, 3);
            group = 0;
            in_group = 0;
        }
    }
    // A group cut short by '=' keeps its whole bytes; one cut by the end of the
    // text (or a foreign character) without '=' yields nothing.
    u32 stop = 0;
    // A second scan finds where the first loop stopped, to see whether a '=' ended it.
    while (stop < text.Length() && Base64Value(static_cast<unsigned char>(text[stop])) >= 0)
        ++stop;
    bool padded = stop < text.Length() && text[stop] == '=';
    if (padded && in_group >= 2) {
        // Left-aligns the partial group: "TQ=" leaves 19 << 6 | 16 = 1232, shifted by 12 to
        // 0x4D0000, and appends in_group - 1 = 1 byte, 0x4D.
        group <<= 6 * (4 - in_group);
        char bytes[2] = {static_cast<char>(group >> 16), static_cast<char>(group >> 8)};
        decoded.Append(bytes, in_group - 1);
    }
    out = static_cast<TString&&>(decoded);
}

void MakeBase64URLCompatible(TString& text) {
    for (u32 i = 0; i < text.Length(); ++i) {
        if (text[i] == '+')
            text[i] = '-';
        else if (text[i] == '/')
            text[i] = '_';
    }
}

u32 ToBase255(TString& out, const unsigned char* data, unsigned n) {
    TString escaped;
    u32 sum = 0;
    for (unsigned i = 0; i < n; ++i) {
        unsigned char c = data[i];
        sum += c;
        if (c == 0x00) {
            const char pair[2] = {'\xFF', '\xFD'};
            escaped.Append(pair, 2);
        } else if (c == 0xFF) {
            const char pair[2] = {'\xFF', '\xFE'};
            escaped.Append(pair, 2);
        } else {
            escaped.Append(reinterpret_cast<const char*>(&c), 1);
        }
    }
    out = static_cast<TString&&>(escaped);
    // The product wraps modulo 2^32: input {0x00, 0x41} escapes to FF FD 41 and returns 2 x 0x41 =
    // 130.
    return n * sum;
}

u32 FromBase255(TString& text) {
    u32 in = 0;
    u32 outn = 0;
    u32 sum = 0;
    u32 n = text.Length();
    while (in < n) {
        unsigned char c = static_cast<unsigned char>(text[in++]);
        // The in < n check makes a trailing lone 0xFF decode as itself.
        if (c == 0xFF && in < n) {
            unsigned char next = static_cast<unsigned char>(text[in++]);
            c = next == 0xFD ? 0x00 : 0xFF;
        }
        // Writing in place is possible because the output index never passes the input index.
        text[outn++] = static_cast<char>(c);
        sum += c;
    }
    text.Truncate(outn);
    // A round trip through ToBase255 restores the same bytes and length, so both sides return the
    // same checksum.
    return sum * outn;
}

void MakeXMLConform(TString& text) {
    for (u32 i = 0; i < text.Length(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // Byte 0 is not in the range and is left as it is; tab and newline are replaced.
        if (c == '"' || c == '\'' || (c >= 1 && c <= 31))
            text[i] = ' ';
    }
}

}  // namespace KX
