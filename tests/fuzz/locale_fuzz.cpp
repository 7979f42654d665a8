// libFuzzer harness for locale files.
//
// The input is read as a locale text; then every key named in a small list
// and every reference form of the input's first bytes is looked up, and the
// table is checked to stay within its bound.
// Reads and writes outside a buffer are caught by AddressSanitizer; a broken
// table traps.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/locale/locale.h"
#include "engine/locale/locale_from_xml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    KX::Locale locale;
    KX::LocaleFromXML::LoadFromString(locale, text.c_str());
    if (locale.Count() > KX::kMaxLocaleEntries)
        __builtin_trap();
    static const char* const keys[] = {"play", "Play", "a", "locale", "", "os", "value"};
    for (const char* key : keys) {
        const KX::TString& found = locale.GetByNameDirect(key);
        if (found.c_str()[found.Length()] != 0)
            __builtin_trap();
    }
    const std::string head = text.substr(0, 24);
    locale.GetByName(head.c_str());
    locale.GetByName(("%" + head).c_str());
    locale.GetByName(("%%" + head).c_str());
    return 0;
}
