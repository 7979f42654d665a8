/*
 * Keeps name/value pairs as heap entries owned by the array, plus a spare list of detached
 * entries. Recycle fills the spare list and AddPair draws from it, so repeated elements reuse
 * entry storage instead of allocating. Lookups compare names case-insensitively at exact length
 * and return the shared empty string when nothing matches.
 */
#include "engine/foundation/string_pairs.h"

#include <strings.h>

#include <cstring>
#include <new>

namespace KX {

StringPairs::~StringPairs() { spare.Clear(); }

bool StringPairs::AddPair(const char* name, u32 name_length, const char* value, u32 value_length) {
    StringPairs_Entry* entry = nullptr;
    // A spare entry is taken from the end, the most recently recycled one.
    if (spare.count > 0) {
        entry = spare[spare.count - 1];
        spare.RemoveAt(spare.count - 1);
    } else {
        entry = new (std::nothrow) StringPairs_Entry;
        if (!entry)
            return false;
    }
    entry->name.Set(name, name_length);
    entry->value.Set(value, value_length);
    // If the array cannot grow, the entry is deleted here so it is not lost.
    if (!Add(entry)) {
        delete entry;
        return false;
    }
    return true;
}

void StringPairs::Recycle() {
    // Last first, so that AddPair takes the entries back in their old order
    // and each name and value lands in storage that held a similar text.
    for (u32 i = count; i > 0; --i)
        if (!spare.Add(buffer[i - 1]))
            delete buffer[i - 1];
    Reset();
}

void StringPairs::Clear() {
    Array<StringPairs_Entry*, DeletePolicy_Delete>::Clear();
    spare.Clear();
}

int StringPairs::IndexOfNameI(const char* name, unsigned length) const {
    if (!name)
        return -1;
    for (u32 i = 0; i < count; ++i) {
        const TString& entry_name = buffer[i]->name;
        // Matching requires equal length, so "val" does not find "value".
        if (entry_name.Length() == length && strncasecmp(entry_name.c_str(), name, length) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

int StringPairs::IndexOfNameI(const char* name) const {
    if (!name)
        return -1;
    return IndexOfNameI(name, static_cast<unsigned>(std::strlen(name)));
}

const TString& StringPairs::ValueByNameI(const char* name, unsigned length) const {
    int index = IndexOfNameI(name, length);
    return index < 0 ? TString::EmptyString() : buffer[index]->value;
}

const TString& StringPairs::ValueByNameI(const char* name) const {
    int index = IndexOfNameI(name);
    return index < 0 ? TString::EmptyString() : buffer[index]->value;
}

const TString& StringPairs::ValueByNameI(const TString& name) const {
    return ValueByNameI(name.c_str(), name.Length());
}

// An out-of-range index gives the empty string rather than failing.
const TString& StringPairs::Entry(unsigned index) const {
    return index < count ? buffer[index]->value : TString::EmptyString();
}

}  // namespace KX
