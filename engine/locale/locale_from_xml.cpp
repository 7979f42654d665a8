/*
 * Loads locale XML into a Locale. Load builds the per-language file name, reads and size-checks
 * the file, unscrambles it, clears the table and parses it. LoadFromString only clears and parses.
 * Parsing appends one entry for each element that has a non-empty value attribute, up to a count
 * limit. RemoveDuplicates then leaves the last text of each name and a sorted table.
 */
#include "engine/locale/locale_from_xml.h"

#include <cstdio>
#include <cstring>

#include "engine/foundation/files.h"
#include "engine/foundation/hash.h"
#include "engine/foundation/text_crypt.h"
#include "engine/locale/locale.h"

namespace KX {

LocaleFromXML::LocaleFromXML(Locale& target, const char* source_name)
    : locale(target), source(source_name) {}

TString LocaleFromXML::FileNameFor(const char* base_path, const char* language) {
    TString name(base_path);
    if (!language || !*language)
        return name;
    const u32 n = name.Length();
    // With base "res/locale.xml" and language "de", this drops ".xml" and the result is
    // "res/locale_de.xml"; a base without that suffix just gets "_de.xml" appended.
    if (n >= 4 && std::strcmp(name.c_str() + n - 4, ".xml") == 0)
        name.Truncate(n - 4);
    name.ConcatPrintf("_%s.xml", language);
    return name;
}

bool LocaleFromXML::Load(Locale& locale, const char* base_path, const char* language) {
    const TString path = FileNameFor(base_path ? base_path : "", language);
    unsigned char* data = nullptr;
    unsigned size = 0;
    TString reason;
    if (!LoadFile(path.c_str(), data, size, PathID::AsIs, true, &reason)) {
        std::fprintf(stderr, "zubrik: %s: locale file not read: %s\n", path.c_str(), reason.c_str());
        locale.Clear();
        return false;
    }
    // An oversized file is refused whole rather than read in part, and its buffer is freed before
    // the message.
    if (size > kMaxLocaleFileSize) {
        delete[] data;
        std::fprintf(stderr, "zubrik: %s: locale file of %u bytes is larger than %u bytes; not read\n",
                     path.c_str(), size, kMaxLocaleFileSize);
        locale.Clear();
        return false;
    }
    TString text(reinterpret_cast<const char*>(data), size);
    delete[] data;
    if (!TextCrypt::DeCrypt(text)) {
        std::fprintf(stderr, "zubrik: %s: scrambled locale file is damaged; not read\n", path.c_str());
        // Returns before Clear, so the texts loaded earlier stay in use.
        return false;
    }
    locale.Clear();
    LocaleFromXML reader(locale, path.c_str());
    return reader.Read(text.c_str());
}

bool LocaleFromXML::LoadFromString(Locale& locale, const char* text) {
    locale.Clear();
    LocaleFromXML reader(locale, "locale text");
    return reader.Read(text);
}

bool LocaleFromXML::Read(const char* text) {
    document_complete = false;
    const bool ok = Parse(text);
    Free();
    // Runs even when parsing failed, because Append leaves duplicates and an unsorted table;
    // entries appended up to the failure are kept.
    locale.RemoveDuplicates();
    if (ok && !document_complete)
        std::fprintf(stderr, "zubrik: %s: the locale file ends before its root element is closed; "
                             "the texts after that point are missing\n", source);
    return ok;
}

void LocaleFromXML::DoEndDocument() { document_complete = true; }

bool LocaleFromXML::DoStartElement(const TString& name, const StringPairs& attributes) {
    if (!ShouldHandleStartElement(name, attributes))
        return false;
    const TString& value = attributes.ValueByNameI("value");
    if (value.IsEmpty())
        return false;
    // Count still includes duplicates not yet removed, so repeated names use up the limit too; the
    // message is printed once per reader.
    if (locale.Count() >= kMaxLocaleEntries) {
        if (!truncated)
            std::fprintf(stderr, "zubrik: %s: more than %u texts; the rest is ignored\n", source,
                         kMaxLocaleEntries);
        truncated = true;
        return false;
    }
    return locale.Append(GenerateHashFromString(name.c_str()), value.c_str());
}

bool LocaleFromXML::DoEndElement(const TString& name) {
    ShouldHandleEndElement(name);
    return true;
}

}  // namespace KX
