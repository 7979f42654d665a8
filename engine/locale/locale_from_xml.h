// KX::LocaleFromXML — reads a locale file into a KX::Locale.
//
// File format: any XML; every element (at any depth) is one entry whose key
// is the element's name and whose text is its attribute "value" (name
// matched ignoring case). Elements without a value add nothing; a later
// element with the same name replaces the earlier text. Conditional
// sections ("os" / "notos") are honoured and are no entries themselves. The
// file may be stored scrambled (KX::TextCrypt).
//
// Per-language files are named after a base: "locale.xml" with the language
// "de" is "locale_de.xml".
//
// Bounds: files above kMaxLocaleFileSize bytes are refused and at most
// kMaxLocaleEntries entries are kept, so a damaged file costs bounded memory;
// both cases are reported on standard error naming the file, as are a file
// that cannot be read (missing, empty, a folder or a FIFO: never waited on)
// and one that ends before its root element closes (the texts read up to
// there are kept).
#pragma once

#include "engine/foundation/simple_xml.h"
#include "engine/foundation/tstring.h"
#include "engine/foundation/types.h"

namespace KX {

class Locale;

constexpr u32 kMaxLocaleFileSize = 8u * 1024u * 1024u;  // bytes
constexpr u32 kMaxLocaleEntries = 16384;

class LocaleFromXML : public SimpleXML {
public:
    // The file name for `language`: `base_path` with a trailing ".xml"
    // removed and "_<language>.xml" appended; `base_path` itself when
    // `language` is null or empty.
    static TString FileNameFor(const char* base_path, const char* language);

    // Reads the file of `language` (see FileNameFor) into `locale`. A file
    // that cannot be read, is empty or too large clears the table and gives
    // false, with a message; a scrambled file that fails to unscramble gives false and leaves
    // the table unchanged; otherwise the table is replaced by the file's
    // entries and the result is true.
    static bool Load(Locale& locale, const char* base_path, const char* language);
    // Clears the table and reads `text`; false only for a null text.
    static bool LoadFromString(Locale& locale, const char* text);

    bool DoStartElement(const TString& name, const StringPairs& attributes) override;
    bool DoEndElement(const TString& name) override;
    void DoEndDocument() override;

private:
    explicit LocaleFromXML(Locale& target, const char* source_name);
    bool Read(const char* text);

    Locale& locale;
    const char* source;   // file name for messages
    bool truncated = false;
    bool document_complete = false;  // the root element closed
};

}  // namespace KX
