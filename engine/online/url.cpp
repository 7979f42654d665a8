/*
 * Provides text helpers for web addresses used by the online services. DecomposeURL cuts an
 * address into host, path and query; SplitHostPort then separates a port from the host part; and
 * the two percent codings build and read single query values. None of these functions keeps state
 * between calls.
 */
#include "engine/online/url.h"

#include <cstring>

#include "engine/foundation/utils.h"

namespace KX {

bool DecomposeURL(const char* url, TString* host, TString* path, TString* query) {
    if (!url || !*url)
        return false;
    const char* rest = url;
    if (std::strncmp(url, "http", 4) == 0) {
        for (const char* p = url + 4; *p; ++p) {
            if (*p == '/')
                break;
            if (p[0] == ':' && p[1] == '/' && p[2] == '/') {
                rest = p + 3;
                break;
            }
        }
    }
    // The query starts at the first "?" of the rest, whether or not a path
    // came before it; the host ends at the first "/" or "?".
    const char* question = std::strchr(rest, '?');
    const char* slash = std::strchr(rest, '/');
    // A "/" after the "?" belongs to the query: "a?b/c" gives host "a", an empty path and query
    // "b/c".
    if (slash && question && slash > question)
        slash = nullptr;
    const char* rest_end = question ? question : rest + std::strlen(rest);
    const char* host_end = slash ? slash : rest_end;
    if (host)
        host->Set(rest, static_cast<u32>(host_end - rest));
    if (path) {
        if (slash)
            path->Set(slash, static_cast<u32>(rest_end - slash));
        else
            path->Clear();
    }
    if (query) {
        if (question)
            *query = question + 1;
        else
            query->Clear();
    }
    return true;
}

bool SplitHostPort(const TString& host, TString& name, unsigned& port, unsigned default_port) {
    const char* text = host.c_str();
    const char* name_start = text;
    const char* name_end = nullptr;
    const char* after = nullptr;
    if (text[0] == '[') {
        // Brackets allow colons inside the name; after "]" only the end of the text or ":port" may
        // follow.
        const char* close = std::strchr(text, ']');
        if (!close)
            return false;
        name_start = text + 1;
        name_end = close;
        after = close + 1;
        if (*after && *after != ':')
            return false;
    } else {
        // Without brackets the first colon ends the name, so "::1" yields an empty name and fails.
        const char* colon = std::strchr(text, ':');
        name_end = colon ? colon : text + host.Length();
        after = name_end;
    }
    if (name_end == name_start)
        return false;
    unsigned number = default_port;
    if (*after == ':') {
        const char* digits = after + 1;
        if (!*digits)
            return false;
        number = 0;
        for (const char* p = digits; *p; ++p) {
            if (*p < '0' || *p > '9')
                return false;
            number = number * 10 + static_cast<unsigned>(*p - '0');
            // The limit is checked after each digit, so the total cannot overflow: "70000" fails
            // at its fifth digit.
            if (number > 65535)
                return false;
        }
        // Port 0 is refused, so ":0" and ":000" fail.
        if (number == 0)
            return false;
    }
    name.Set(name_start, static_cast<u32>(name_end - name_start));
    port = number;
    return true;
}

void AppendPercentEncoded(TString& out, const char* text) {
    static const char kHex[] = "0123456789ABCDEF";
    if (!text)
        return;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        const unsigned char c = *p;
        // These are the unreserved characters of RFC 3986; for example, "a b&c" becomes
        // "a%20b%26c", and each byte of a multi-byte UTF-8 character is escaped separately.
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
}


bool PercentDecode(const char* text, unsigned length, TString& out) {
    out.Clear();
    for (unsigned i = 0; i < length; ++i) {
        char c = text[i];
        if (c == '+') {
            c = ' ';
        } else if (c == '%') {
            // Both hex digits must lie inside length: a "%4" at the end fails, while "%41" gives
            // "A".
            if (i + 2 >= length)
                return false;
            const int high = HexDigitValue(text[i + 1]);
            const int low = HexDigitValue(text[i + 2]);
            // A negative HexDigitValue marks a non-hex character. "%00" is refused just like a raw
            // byte 0, so out never contains a byte 0; on failure out keeps what was decoded so
            // far.
            if (high < 0 || low < 0 || (high == 0 && low == 0))
                return false;
            c = static_cast<char>(high * 16 + low);
            i += 2;
        } else if (c == '\0') {
            return false;
        }
        out += c;
    }
    return true;
}

}  // namespace KX
