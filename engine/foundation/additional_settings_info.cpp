/*
 * Keeps a group of extra settings as one string entry of a Settings store. On save, the text from
 * BuildText is encrypted with TextCrypt and then Base64x-encoded. Loading reverses these steps
 * before Parse.
 */
#include "engine/foundation/additional_settings_info.h"

#include "engine/foundation/encodings.h"
#include "engine/foundation/text_crypt.h"

namespace KX {

AdditionalSettingsInfo::AdditionalSettingsInfo(const char* name, Settings& owner_store)
    : owner(owner_store), group_name(name) {
    // Registers an empty default, so an unset group reaches SetFromString as empty text and loads
    // nothing.
    owner.RegisterValue(group_name, "");
}

void AdditionalSettingsInfo::FromSettings() {
    SetFromString(owner.Get(group_name));
    SetGet(false);
}

void AdditionalSettingsInfo::ToSettings() {
    SetGet(true);
    TString text;
    GetAsString(text);
    owner.Set(group_name, text);
}

void AdditionalSettingsInfo::GetAsString(TString& out) {
    BuildText(scratch);
    TextCrypt::EnCrypt(scratch, true);
    out.Clear();
    ToBase64x(out, reinterpret_cast<const unsigned char*>(scratch.c_str()), scratch.Length());
}

void AdditionalSettingsInfo::SetFromString(const TString& text) {
    if (text.IsEmpty())
        return;
    TString xml;
    FromBase64x(xml, text);
    // Text that does not decrypt is dropped before parsing, leaving the current values unchanged.
    if (!TextCrypt::DeCrypt(xml))
        return;
    Parse(xml.c_str());
    Free();
}

}  // namespace KX
