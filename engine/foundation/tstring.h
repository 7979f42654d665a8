// KX::TString — the engine's 8-bit string.
//
// Invariants:
// - The text is always NUL-terminated: buffer[length] == 0.
// - A string without storage (new, emptied, or whose growth failed from
//   empty) points `buffer` at one shared static byte holding 0 and has
//   capacity 0. Reading an empty string therefore never needs a heap block,
//   and the shared byte is never written or freed.
// - Storage grows in steps of 32 bytes for length + 1 bytes (a 31-character
//   string occupies 32 bytes, a 32-character string 64).
// - Bytes are opaque: no character set is assumed and the text may contain
//   NUL bytes before `length` when built with the length-taking operations.
// - When the heap cannot grow the storage, the operation does not take effect
//   and the old text stays.
#pragma once

#include <cstdarg>

#include "engine/foundation/alloc_policy.h"
#include "engine/foundation/types.h"

namespace KX {

class TString : public AllocPolicy_Malloc<char, 32> {
public:
    TString();
    TString(const char* text);  // null reads as ""
    TString(const char* text, u32 n);  // exactly n bytes of text
    TString(const TString& other);
    TString(TString&& other) noexcept;
    ~TString() override;

    TString& operator=(const char* text);
    TString& operator=(const TString& other);
    TString& operator=(TString&& other) noexcept;

    TString& operator+=(const char* text);
    TString& operator+=(const TString& other);
    TString& operator+=(char c);
    TString operator+(const TString& other) const;
    TString operator+(const char* text) const;

    // Byte-wise comparisons over the whole length (embedded NULs included).
    bool operator==(const TString& other) const;
    bool operator==(const char* text) const;  // null equals ""
    bool operator!=(const TString& other) const { return !(*this == other); }
    bool operator!=(const char* text) const { return !(*this == text); }
    bool operator<(const TString& other) const;

    // The terminated text; valid until the string is next modified or destroyed.
    const char* c_str() const { return buffer; }
    u32 Length() const { return length; }
    bool IsEmpty() const { return length == 0; }
    // Byte access; precondition: index < Length() (index == Length() reads the
    // terminating 0 through the const form).
    char operator[](u32 index) const { return buffer[index]; }
    char& operator[](u32 index) { return buffer[index]; }

    // Replaces the content by exactly n bytes of `text` (null with n = 0 empties).
    void Set(const char* text, u32 n);
    // Appends exactly n bytes of `text`.
    void Append(const char* text, u32 n);
    // Shortens the text to n bytes when it is longer; storage is kept.
    void Truncate(u32 n);
    // Empties the string and gives its storage back (it points at the shared
    // empty byte again).
    void Clear();

    // Replaces the content by the printf-formatted text, growing as needed.
    // Returns the new length. A null format empties the string. Precondition
    // (both forms): no argument points into this string's own text.
    int Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    int VPrintf(const char* format, va_list args);
    // As Printf, appending to the current content. Returns the new length.
    int ConcatPrintf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    int VConcatPrintf(const char* format, va_list args);

    // A shared empty string, created on first use and destroyed at exit. Lookups
    // that find nothing return it; never modify it.
    static const TString& EmptyString();

    // Points `buffer` at the shared empty byte. Precondition: no storage is
    // owned (capacity 0).
    void SetDummyPointer();

    u32 length = 0;

private:
    // Makes room for new_length characters and the terminator.
    bool Grow(u32 new_length);
};

// The engine's global empty string, alive from start-up to exit.
extern const TString EmptyStringDyn;

}  // namespace KX
