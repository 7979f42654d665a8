#include "engine/foundation/xml_preprocessor.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/foundation/array.h"
#include "engine/foundation/files.h"
#include "engine/foundation/text_crypt.h"

namespace KX {

// A remembered "#define": its name, its body and the counter that "$#defnr"
// reads, which keeps counting across substitution passes.
struct define {
    TString name;
    TString body;
    unsigned counter = 0;
};

namespace {

constexpr u32 kNotFound = 0xFFFFFFFFu;
constexpr unsigned kMaxArguments = 20;

constexpr char kInclude[] = "#include";
constexpr u32 kIncludeLength = sizeof(kInclude) - 1;
constexpr char kDefine[] = "#define";
constexpr u32 kDefineLength = sizeof(kDefine) - 1;
constexpr char kEndDef[] = "#enddef";
constexpr u32 kEndDefLength = sizeof(kEndDef) - 1;
constexpr char kDefNr[] = "#defnr";
constexpr u32 kDefNrLength = sizeof(kDefNr) - 1;

bool IsNameEnd(char c) { return c == ' ' || c == '\n' || c == '\r'; }

// Position of the first occurrence of `needle` (`needle_length` > 0 bytes) in
// text[from, length), or kNotFound. Embedded NUL bytes are ordinary bytes.
u32 Find(const char* text, u32 length, u32 from, const char* needle, u32 needle_length) {
    if (needle_length == 0 || from > length || length - from < needle_length)
        return kNotFound;
    const char* last = text + length - needle_length;
    const char* p = text + from;
    while (p <= last) {
        const void* hit = std::memchr(p, needle[0], static_cast<size_t>(last - p) + 1);
        if (!hit)
            return kNotFound;
        p = static_cast<const char*>(hit);
        if (std::memcmp(p, needle, needle_length) == 0)
            return static_cast<u32>(p - text);
        ++p;
    }
    return kNotFound;
}

// Texts are assembled in a std::string, which grows geometrically, and handed
// to the TString once at the end: appending piece by piece to a TString, which
// grows in 32-byte steps, would copy a large text over and over.

// Makes `text` hold exactly the bytes of `built`.
void Store(TString& text, const std::string& built) {
    text.Set(built.data(), static_cast<u32>(built.size()));
}

// State of the include step over one preprocessed text.
struct IncludeRun {
    const PreprocessIncludeSource& includes;
    unsigned attempts = 0;  // include files asked for so far
};

// Appends `text` to `out` with every "#include NAME" replaced by the
// (recursively expanded) file NAME. `depth` is the include depth of `text`.
//
// Expanding an inserted file on its own before going on with the including
// text gives the same result as inserting it and scanning on from its start:
// a name in the including text ends at a space, a line break or the end, so
// no directive or name can run from an inserted file into the text after it.
void ExpandIncludes(const char* text, u32 length, unsigned depth, IncludeRun& run, std::string& out) {
    u32 pos = 0;
    for (;;) {
        u32 p = Find(text, length, pos, kInclude, kIncludeLength);
        if (p == kNotFound) {
            out.append(text + pos, length - pos);
            return;
        }
        out.append(text + pos, p - pos);
        u32 name_start = p + kIncludeLength + 1;
        if (name_start > length)
            name_start = length;
        u32 name_end = name_start;
        while (name_end < length && !IsNameEnd(text[name_end]))
            ++name_end;
        pos = name_end;
        if (depth >= kMaxIncludeDepth || run.attempts >= kMaxIncludes || name_end == name_start)
            continue;
        ++run.attempts;
        TString name(text + name_start, name_end - name_start);
        TString content;
        if (!run.includes.ReadInclude(name, content))
            continue;
        size_t before = out.size();
        ExpandIncludes(content.c_str(), content.Length(), depth + 1, run, out);
        if (out.size() > kMaxPreprocessedLength)
            out.resize(before);
    }
}

// Moves every "#define" block of `text` into `defines`; removes the blocks.
void CollectDefinitions(TString& text, Array<define*, DeletePolicy_Delete>& defines) {
    const char* t = text.c_str();
    u32 length = text.Length();
    if (Find(t, length, 0, kDefine, kDefineLength) == kNotFound)
        return;
    std::string out;
    out.reserve(length);
    u32 pos = 0;
    for (;;) {
        u32 p = Find(t, length, pos, kDefine, kDefineLength);
        if (p == kNotFound)
            break;
        u32 name_start = p + kDefineLength + 1;
        if (name_start > length)
            name_start = length;
        u32 name_end = name_start;
        while (name_end < length && !IsNameEnd(t[name_end]))
            ++name_end;
        u32 body_start = name_end;
        while (body_start < length && IsNameEnd(t[body_start]))
            ++body_start;
        u32 end = Find(t, length, body_start, kEndDef, kEndDefLength);
        if (end == kNotFound) {
            // Unterminated: not a definition; it stays in the text.
            out.append(t + pos, p + kDefineLength - pos);
            pos = p + kDefineLength;
            continue;
        }
        u32 body_end = end;
        for (int i = 0; i < 2 && body_end > body_start &&
                        (t[body_end - 1] == '\n' || t[body_end - 1] == '\r');
             ++i)
            --body_end;
        if (name_end > name_start) {
            define* d = new define;
            d->name.Set(t + name_start, name_end - name_start);
            d->body.Set(t + body_start, body_end - body_start);
            if (!defines.Add(d))
                delete d;
        }
        out.append(t + pos, p - pos);
        pos = end + kEndDefLength;  // the character after "enddef" stays
    }
    out.append(t + pos, length - pos);
    Store(text, out);
}

// One argument of a use: `length` bytes at `start` of the text.
struct Argument {
    u32 start;
    u32 length;
};

// Whether the byte at `i` toggles quoting inside an argument list: a double
// or single quote not preceded by a backslash.
bool TogglesQuote(const char* t, u32 i) {
    return (t[i] == '"' || t[i] == '\'') && (i == 0 || t[i - 1] != '\\');
}

// The parity of quote toggles in front of a position, for positions visited
// in increasing order (linear time over one text).
//
// An argument search starting at `s` is inside quotes at x >= s exactly when
// the parities before s and before x differ. Two searches that start in the
// same class (the same parity before their start) therefore agree at every
// position they both cover: when the earlier one finds no closing ")", the
// later one finds none either.
class QuoteParity {
public:
    // Parity of toggles before `position`; positions never decrease.
    bool At(const char* t, u32 position) {
        for (; cursor < position; ++cursor)
            if (TogglesQuote(t, cursor))
                odd = !odd;
        return odd;
    }

private:
    u32 cursor = 0;
    bool odd = false;
};

// Reads the arguments of a use whose "(" is at `open`. Returns the position
// of the closing ")", or kNotFound when there is none.
u32 ReadArguments(const char* t, u32 length, u32 open, Argument* args, unsigned& count) {
    count = 0;
    bool quoted = false;
    u32 arg_start = open + 1;
    for (u32 j = open + 1; j < length; ++j) {
        char c = t[j];
        if (TogglesQuote(t, j)) {
            quoted = !quoted;
        } else if (!quoted && (c == ',' || c == ')')) {
            if (count < kMaxArguments) {
                Argument a{arg_start, j - arg_start};
                if (a.length > 0 && t[a.start] == '\'') {
                    a.start += 1;
                    a.length = a.length >= 2 ? a.length - 2 : 0;
                }
                args[count++] = a;
            }
            arg_start = j + 1;
            if (c == ')')
                return j;
        }
    }
    return kNotFound;
}

// Appends `body` with "$N" and "$#defnr" filled in to `out`.
void Expand(const TString& body, const char* t, const Argument* args, unsigned count,
            unsigned counter, std::string& out) {
    const char* b = body.c_str();
    u32 n = body.Length();
    u32 copied = 0;
    for (u32 i = 0; i < n; ++i) {
        if (b[i] != '$' || i + 1 >= n)
            continue;
        char next = b[i + 1];
        if (next >= '0' && next <= '9') {
            unsigned index = static_cast<unsigned>(next - '0');
            u32 consumed = 2;
            if (count > 10 && i + 2 < n && b[i + 2] >= '0' && b[i + 2] <= '9') {
                index = index * 10 + static_cast<unsigned>(b[i + 2] - '0');
                consumed = 3;
            }
            out.append(b + copied, i - copied);
            if (index < count)
                out.append(t + args[index].start, args[index].length);
            i += consumed - 1;
            copied = i + 1;
        } else if (next == '#' && n - (i + 1) >= kDefNrLength &&
                   std::memcmp(b + i + 1, kDefNr, kDefNrLength) == 0) {
            out.append(b + copied, i - copied);
            char digits[16];
            int written = std::snprintf(digits, sizeof(digits), "%u", counter);
            out.append(digits, static_cast<size_t>(written));
            i += kDefNrLength;
            copied = i + 1;
        }
    }
    out.append(b + copied, n - copied);
}

// ReplaceWithParams with a report of whether the length bound stopped it.
// `out` and `expansion` are scratch space, reused from call to call so that
// their storage stays warm.
unsigned Replace(TString& text, const TString& name, const TString& body, unsigned& counter,
                 bool& bounded, std::string& out, std::string& expansion) {
    bounded = false;
    const char* t = text.c_str();
    u32 length = text.Length();
    u32 name_length = name.Length();
    u32 p = Find(t, length, 0, name.c_str(), name_length);
    if (p == kNotFound)
        return 0;

    out.clear();
    out.reserve(length);
    Argument args[kMaxArguments];
    QuoteParity parity;
    // failed_from[c]: a search for ")" starting at this position in quote
    // class c found none, so none starting later in class c can (see
    // QuoteParity). Without this, many uses whose "(" is never closed would
    // each scan to the end of the text.
    u32 failed_from[2] = {kNotFound, kNotFound};
    unsigned replaced = 0;
    u32 pos = 0;
    while (p != kNotFound) {
        u32 after = p + name_length;
        unsigned count = 0;
        u32 close = kNotFound;
        if (after < length && t[after] == '(') {
            u32 start = after + 1;
            int quote_class = parity.At(t, start) ? 1 : 0;
            if (failed_from[quote_class] == kNotFound || failed_from[quote_class] > start) {
                close = ReadArguments(t, length, after, args, count);
                if (close == kNotFound)
                    failed_from[quote_class] = start;
            }
        }
        expansion.clear();
        if (close != kNotFound) {
            Expand(body, t, args, count, counter, expansion);
            after = close + 1;
        } else {
            expansion.assign(body.c_str(), body.Length());
        }
        u64 new_length = static_cast<u64>(out.size()) + (p - pos) + expansion.size() + (length - after);
        if (new_length > kMaxPreprocessedLength) {
            bounded = true;
            break;
        }
        out.append(t + pos, p - pos);
        out += expansion;
        pos = after;
        ++replaced;
        ++counter;
        p = Find(t, length, pos, name.c_str(), name_length);
    }
    if (replaced == 0)
        return 0;
    out.append(t + pos, length - pos);
    Store(text, out);
    return replaced;
}

}  // namespace

bool IncludeNameStaysInside(const char* name) {
    if (!name || !*name || name[0] == '/' || name[0] == '\\')
        return false;
    // No component may be "..": "a/../b" could be allowed, but nothing in
    // the data needs it and refusing every ".." keeps the rule obvious.
    for (const char* p = name; *p;) {
        const char* end = p;
        while (*end && *end != '/' && *end != '\\')
            ++end;
        if (end - p == 2 && p[0] == '.' && p[1] == '.')
            return false;
        p = *end ? end + 1 : end;
    }
    return true;
}

bool ResourceIncludeSource::ReadInclude(const TString& name, TString& text) const {
    text.Clear();
    if (!IncludeNameStaysInside(name.c_str())) {
        std::fprintf(stderr, "zubrik: #include %s refused: the name leads out of the data folder\n",
                     name.c_str());
        return false;
    }
    unsigned char* data = nullptr;
    unsigned size = 0;
    if (!LoadFile(name.c_str(), data, size, PathID::Resources, true))
        return false;
    text.Set(reinterpret_cast<const char*>(data), size);
    delete[] data;
    if (!TextCrypt::DeCrypt(text)) {
        text.Clear();
        return false;
    }
    return true;
}

unsigned ReplaceWithParams(TString& text, const TString& name, const TString& body, unsigned& counter) {
    bool bounded = false;
    std::string out;
    std::string expansion;
    return Replace(text, name, body, counter, bounded, out, expansion);
}

void PreprocessString(TString& text, const PreprocessIncludeSource& includes, const char* source) {
    if (Find(text.c_str(), text.Length(), 0, kInclude, kIncludeLength) != kNotFound) {
        IncludeRun run{includes};
        std::string expanded;
        ExpandIncludes(text.c_str(), text.Length(), 0, run, expanded);
        Store(text, expanded);
    }

    Array<define*, DeletePolicy_Delete> defines;
    CollectDefinitions(text, defines);
    if (defines.count == 0)
        return;

    std::string out;
    std::string expansion;
    u64 work = 0;  // bytes of text searched so far
    for (unsigned pass = 0; pass < kMaxSubstitutionPasses; ++pass) {
        unsigned replaced = 0;
        for (define* d : defines) {
            // Every Replace searches the whole text once for its name.
            work += text.Length();
            if (work > kMaxPreprocessWork) {
                std::fprintf(stderr,
                             "zubrik: %s: the definitions take too much work to expand (more than %u MiB of "
                             "text searched); expansion stopped\n",
                             source, kMaxPreprocessWork >> 20);
                return;
            }
            bool bounded = false;
            replaced += Replace(text, d->name, d->body, d->counter, bounded, out, expansion);
            if (bounded) {
                std::fprintf(stderr, "zubrik: %s: the definitions expand beyond %u MiB; expansion stopped\n",
                             source, kMaxPreprocessedLength >> 20);
                return;
            }
        }
        if (replaced == 0)
            return;
    }
    std::fprintf(stderr,
                 "zubrik: %s: the definitions still change the text after %u passes (one may use itself); "
                 "expansion stopped\n",
                 source, kMaxSubstitutionPasses);
}

void PreprocessString(TString& text, const char* source) {
    ResourceIncludeSource resources;
    PreprocessString(text, resources, source);
}

}  // namespace KX
