// KX::Locale — one table of translated texts, keyed by the hash of the key
// name (GenerateHashFromString).
//
// Entries are appended in any order and sorted lazily by key (unsigned) at
// the first lookup after a change; lookups are binary searches. No two
// entries share a key: Add replaces the text of an existing key.
//
// Texts in layouts refer to an entry by its key name after a leading '%'
// ("%play"); "%%play" is the literal "%play"; any other text is literal.
//
// Ownership: the table owns its entries. Returned references live until the
// table next changes (Add, Clear, a load) or, for an escaped reference, until
// the next GetByName. Main thread only.
#pragma once

#include "engine/foundation/array.h"
#include "engine/foundation/tstring.h"
#include "engine/foundation/types.h"

namespace KX {

// One entry of a table.
struct LocaleString {
    u32 key = 0;  // GenerateHashFromString of the key name
    TString text;
};

class Locale {
public:
    Locale() = default;
    virtual ~Locale();
    Locale(const Locale&) = delete;
    Locale& operator=(const Locale&) = delete;

    // The entry with `key` gets `text` (null reads as ""); otherwise a new
    // entry is appended. Searches linearly: meant for single entries, files
    // go through Append + RemoveDuplicates.
    void Add(u32 key, const char* text);
    // Appends an entry without looking for the key; false when out of memory.
    // The caller restores the no-duplicate invariant with RemoveDuplicates
    // before the next lookup.
    bool Append(u32 key, const char* text);
    // Sorts by key and keeps, of entries sharing a key, the one appended last.
    void RemoveDuplicates();
    // Deletes every entry.
    void Clear();
    u32 Count() const { return strings.count; }

    // The text of GenerateHashFromString(name), or the shared empty string.
    const TString& GetByNameDirect(const char* name);
    // Resolves a layout text (see the top of this header).
    const TString& GetByName(const TString& text);
    const TString& GetByName(const char* text);
    // The text of `key`, or the shared empty string.
    const TString& GetByHash(u32 key);

    // The character that marks a text as a key reference.
    static constexpr char reference_char = '%';

protected:
    void Sort();

    Array<LocaleString*, DeletePolicy_Delete> strings;  // owned
    bool unsorted = false;  // entries were added since the last sort
    TString scratch;        // result of an escaped reference ("%%...")
};

}  // namespace KX
