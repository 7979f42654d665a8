/*
 * Implements the storage rules of TString. Every constructor first points buffer at the shared
 * zero byte, and real storage appears only through Grow. Set and Append detect sources that lie
 * inside the string's own storage and copy or move them first. Printf-style calls measure the
 * output before growing and then format straight into the storage.
 */
#include "engine/foundation/tstring.h"

#include <cstdio>
#include <cstring>

namespace KX {

namespace {
// The byte every storage-less string points at. It stays 0 forever: writes
// only ever go to owned storage.
char dummy_byte = 0;
}  // namespace

// A namespace-scope constant built during static initialisation, unlike EmptyString, which is
// built on first call.
const TString EmptyStringDyn;

void TString::SetDummyPointer() {
    buffer = &dummy_byte;
}

bool TString::Grow(u32 new_length) {
    bool was_dummy = capacity == 0;
    if (!Reserve(new_length))
        return false;
    // A new block gets its terminator at once, so buffer[length] == 0 holds while length is still
    // 0.
    if (was_dummy)
        buffer[0] = 0;
    return true;
}

TString::TString() {
    SetDummyPointer();
}

TString::TString(const char* text) {
    SetDummyPointer();
    if (text)
        Set(text, static_cast<u32>(std::strlen(text)));
}

TString::TString(const char* text, u32 n) {
    SetDummyPointer();
    Set(text, n);
}

TString::TString(const TString& other) : AllocPolicy_Malloc() {
    SetDummyPointer();
    // Copies by length, so embedded NUL bytes are kept.
    Set(other.buffer, other.length);
}

TString::TString(TString&& other) noexcept : AllocPolicy_Malloc() {
    buffer = other.buffer;
    capacity = other.capacity;
    allocated = other.allocated;
    length = other.length;
    // Leaves other as an empty string without storage, meeting the invariant.
    other.capacity = 0;
    other.allocated = 0;
    other.length = 0;
    other.SetDummyPointer();
}

TString::~TString() {
    FreeStorage();
}

TString& TString::operator=(const char* text) {
    if (!text) {
        Set(nullptr, 0);
        return *this;
    }
    // The source lies inside our own text, for example s = s.c_str() + 2, so it is copied out
    // before the storage changes.
    if (text >= buffer && text <= buffer + length) {
        TString copy(text);
        return *this = static_cast<TString&&>(copy);
    }
    Set(text, static_cast<u32>(std::strlen(text)));
    return *this;
}

TString& TString::operator=(const TString& other) {
    if (this != &other)
        Set(other.buffer, other.length);
    return *this;
}

TString& TString::operator=(TString&& other) noexcept {
    if (this == &other)
        return *this;
    // Our old storage is given back before the other's storage is taken over.
    FreeStorage();
    buffer = other.buffer;
    capacity = other.capacity;
    allocated = other.allocated;
    length = other.length;
    other.capacity = 0;
    other.allocated = 0;
    other.length = 0;
    other.SetDummyPointer();
    if (!capacity)
        SetDummyPointer();
    return *this;
}

void TString::Set(const char* text, u32 n) {
    if (n == 0 || !text) {
        if (capacity)
            buffer[0] = 0;
        length = 0;
        return;
    }
    // The regions may overlap, so memmove is used; Set on "abcd" with its second byte and n = 3
    // gives "bcd".
    if (text >= buffer && text < buffer + length + 1 && capacity) {
        // Source inside our own storage: it never needs to grow.
        std::memmove(buffer, text, n);
        buffer[n] = 0;
        length = n;
        return;
    }
    if (!Grow(n))
        return;
    std::memcpy(buffer, text, n);
    buffer[n] = 0;
    length = n;
}

void TString::Append(const char* text, u32 n) {
    if (n == 0 || !text)
        return;
    // Grow may replace the block the source points into, so the text is copied first; s += s on
    // "ab" gives "abab".
    if (capacity && text >= buffer && text < buffer + capacity) {
        TString copy(text, n);
        Append(copy.buffer, copy.length);
        return;
    }
    if (!Grow(length + n))
        return;
    std::memcpy(buffer + length, text, n);
    length += n;
    buffer[length] = 0;
}

void TString::Truncate(u32 n) {
    // The early return also covers storage-less strings, so the terminator is only ever written
    // into owned storage.
    if (n >= length)
        return;
    length = n;
    buffer[n] = 0;
}

void TString::Clear() {
    // Storage goes back before buffer is repointed, so the block's address is not lost.
    FreeStorage();
    length = 0;
    SetDummyPointer();
}

TString& TString::operator+=(const char* text) {
    if (text)
        Append(text, static_cast<u32>(std::strlen(text)));
    return *this;
}

TString& TString::operator+=(const TString& other) {
    Append(other.buffer, other.length);
    return *this;
}

TString& TString::operator+=(char c) {
    Append(&c, 1);
    return *this;
}

TString TString::operator+(const TString& other) const {
    TString result(*this);
    result += other;
    return result;
}

TString TString::operator+(const char* text) const {
    TString result(*this);
    result += text;
    return result;
}

bool TString::operator==(const TString& other) const {
    return length == other.length && std::memcmp(buffer, other.buffer, length) == 0;
}

bool TString::operator==(const char* text) const {
    if (!text)
        return length == 0;
    size_t n = std::strlen(text);
    return n == length && std::memcmp(buffer, text, n) == 0;
}

bool TString::operator<(const TString& other) const {
    u32 n = length < other.length ? length : other.length;
    int c = std::memcmp(buffer, other.buffer, n);
    return c < 0 || (c == 0 && length < other.length);
}

int TString::VPrintf(const char* format, va_list args) {
    // The length is reset but the storage is kept for the new text.
    length = 0;
    if (capacity)
        buffer[0] = 0;
    if (!format)
        return 0;
    return VConcatPrintf(format, args);
}

int TString::VConcatPrintf(const char* format, va_list args) {
    if (!format)
        return static_cast<int>(length);
    va_list probe;
    va_copy(probe, args);
    char small[1];
    // A one-byte buffer makes vsnprintf report the full length without writing the text; a copy of
    // the arguments is used because a va_list is consumed.
    int needed = std::vsnprintf(small, sizeof small, format, probe);
    va_end(probe);
    // Negative means a formatting error and 0 means nothing to add; the string then stays as it
    // was.
    if (needed <= 0)
        return static_cast<int>(length);
    if (!Grow(length + static_cast<u32>(needed)))
        return static_cast<int>(length);
    // The size counts the terminator, which lands at buffer[length + needed], inside the room Grow
    // reserved.
    std::vsnprintf(buffer + length, static_cast<size_t>(needed) + 1, format, args);
    length += static_cast<u32>(needed);
    return static_cast<int>(length);
}

int TString::Printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = VPrintf(format, args);
    va_end(args);
    return n;
}

int TString::ConcatPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = VConcatPrintf(format, args);
    va_end(args);
    return n;
}

const TString& TString::EmptyString() {
    // A function-local static is built on its first call, so it exists whenever another static
    // object asks for it.
    static const TString empty;
    return empty;
}

}  // namespace KX
