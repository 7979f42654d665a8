// KX::StringPairs — the attribute list handed to XML element handlers.
//
// Entries keep document order. Name lookups ignore case (same length and equal
// under case-insensitive comparison); a missing name reads as the shared empty
// string, so a missing attribute and an empty one look the same.
#pragma once

#include "engine/foundation/array.h"
#include "engine/foundation/tstring.h"

namespace KX {

struct StringPairs_Entry {
    TString name;
    TString value;
};

class StringPairs : public Array<StringPairs_Entry*, DeletePolicy_Delete> {
public:
    // Appends a name/value pair (copies both). Returns false when out of memory.
    // Reuses an entry kept by Recycle when there is one.
    bool AddPair(const char* name, u32 name_length, const char* value, u32 value_length);

    // Empties the list like Clear but keeps the entries and their text
    // storage for the next AddPair calls, so a reader that fills the list
    // again for every element allocates only while its lists grow. The kept
    // entries are freed by Clear and the destructor.
    void Recycle();
    // Deletes every entry, the kept ones too, and frees the storage.
    void Clear();

    StringPairs() = default;
    ~StringPairs() override;

    // Index of the first entry whose name equals `name` ignoring case; -1 when
    // absent or `name` is null.
    int IndexOfNameI(const char* name) const;
    // As above with the caller supplying the name's length (it must equal the
    // real length of the entry's name to match).
    int IndexOfNameI(const char* name, unsigned length) const;

    // Value of the first entry named `name` (ignoring case), or
    // TString::EmptyString() when absent or `name` is null. The reference lives
    // until the list is changed or destroyed.
    const TString& ValueByNameI(const char* name) const;
    const TString& ValueByNameI(const char* name, unsigned length) const;
    const TString& ValueByNameI(const TString& name) const;

    // Value of entry `index`; the empty string when out of range.
    const TString& Entry(unsigned index) const;

private:
    Array<StringPairs_Entry*, DeletePolicy_Delete> spare;  // kept by Recycle
};

}  // namespace KX
