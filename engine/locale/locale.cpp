/*
 * Keeps owned key/text entries in an array that appends leave unsorted, with a flag recording
 * this. The first hash lookup afterwards sorts the array and then binary-searches it. Bulk loaders
 * call Append many times and then call RemoveDuplicates once. Name lookups hash the text after the
 * reference character and pass the hash to GetByHash.
 */
#include "engine/locale/locale.h"

#include <algorithm>
#include <new>

#include "engine/foundation/hash.h"
#include "engine/foundation/quick_sort.h"

namespace KX {

namespace {

// Orders entries by unsigned key, the same comparison GetByHash's binary search relies on.
bool KeyLess(const LocaleString* a, const LocaleString* b) { return a->key < b->key; }

}  // namespace

Locale::~Locale() = default;

void Locale::Add(u32 key, const char* text) {
    // Replacing in place keeps keys unique and leaves the sort order untouched, so the unsorted
    // flag is not raised.
    for (LocaleString* entry : strings)
        if (entry->key == key) {
            entry->text = text;
            return;
        }
    Append(key, text);
}

bool Locale::Append(u32 key, const char* text) {
    LocaleString* entry = new (std::nothrow) LocaleString;
    if (!entry)
        return false;
    entry->key = key;
    entry->text = text;
    if (!strings.Add(entry)) {
        delete entry;
        return false;
    }
    // The new key may be out of place, so the next GetByHash sorts first.
    unsorted = true;
    return true;
}

void Locale::RemoveDuplicates() {
    // A stable sort keeps entries of one key in the order they were appended,
    // so the last of each run is the one a file wrote last.
    std::stable_sort(strings.begin(), strings.end(), KeyLess);
    u32 kept = 0;
    for (u32 i = 0; i < strings.count; ++i) {
        // Only the last entry of each run of equal keys survives; for keys 5,5,7 the first 5 is
        // deleted, the second 5 and the 7 move to slots 0 and 1, and kept ends at 2.
        if (i + 1 < strings.count && strings[i + 1]->key == strings[i]->key) {
            delete strings[i];
            continue;
        }
        strings[kept++] = strings[i];
    }
    strings.count = kept;
    unsorted = false;
}

void Locale::Clear() {
    strings.Clear();
    unsorted = false;
}

void Locale::Sort() {
    unsorted = false;
    if (strings.count < 2)
        return;
    QuickSort(strings.begin(), 0, strings.count - 1, KeyLess);
    InsertionSort(strings.begin(), strings.count, KeyLess);
}

const TString& Locale::GetByHash(u32 key) {
    if (unsorted)
        Sort();
    if (strings.count == 0)
        return TString::EmptyString();
    u32 low = 0;
    u32 high = strings.count - 1;
    u32 middle = high / 2;
    for (;;) {
        const u32 k = strings[middle]->key;
        if (k == key)
            return strings[middle]->text;
        if (key < k) {
            // Stops here because high = middle - 1 would wrap the unsigned index to its maximum.
            if (middle == 0)
                break;
            high = middle - 1;
        } else {
            low = middle + 1;
        }
        if (low > high)
            break;
        middle = low + (high - low) / 2;
    }
    return TString::EmptyString();
}

const TString& Locale::GetByNameDirect(const char* name) {
    return GetByHash(GenerateHashFromString(name ? name : ""));
}

const TString& Locale::GetByName(const TString& text) {
    if (text.Length() == 0 || text[0] != reference_char)
        return text;
    // Turns "%%play" into "%play" and returns it through scratch, which the next GetByName
    // overwrites.
    if (text.Length() > 1 && text[1] == reference_char) {
        scratch.Set(text.c_str() + 1, text.Length() - 1);
        return scratch;
    }
    return GetByHash(GenerateHashFromString(text.c_str() + 1));
}

const TString& Locale::GetByName(const char* text) {
    if (!text || text[0] != reference_char) {
        scratch = text;
        return scratch;
    }
    if (text[1] == reference_char) {
        scratch = text + 1;
        return scratch;
    }
    return GetByHash(GenerateHashFromString(text + 1));
}

}  // namespace KX
