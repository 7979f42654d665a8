/*
 * Thin wrappers over a StateLayout's variables: reads go through a dynamic_cast to KX::Layout,
 * writes go through SetVariable, and TakeScreenButton combines both to consume a press.
 */
#include "game/screens/screen_variables.h"

#include <cstdio>

#include "engine/foundation/settings.h"
#include "engine/layout/layout.h"

namespace Zubrik {

const char* ScreenText(KX::StateLayout* layout, const char* name) {
    KX::Layout* l = dynamic_cast<KX::Layout*>(layout);
    return l ? l->FindVariable(name)->text.c_str() : "";
}

void SetScreenText(KX::StateLayout* layout, const char* name, const char* text) {
    if (layout)
        layout->SetVariable(name, text);
}

void SetScreenNumber(KX::StateLayout* layout, const char* name, float value) {
    char text[32];
    // "%f" prints six decimals, so 1.5 is written as "1.500000"; snprintf cuts a longer text at
    // the 32-byte buffer.
    std::snprintf(text, sizeof(text), "%f", static_cast<double>(value));
    SetScreenText(layout, name, text);
}

bool TakeScreenButton(KX::StateLayout* layout, const char* name) {
    if (!KX::SettingToBool(ScreenText(layout, name)))
        return false;
    layout->SetVariable(name, "0");
    return true;
}

}  // namespace Zubrik
