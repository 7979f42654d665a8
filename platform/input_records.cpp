/*
 * Implements the binding record's setters and its round trip through the settings text:
 * GetAsString writes the dash-separated form and SetFromString reads it back.
 */
#include "platform/input_records.h"

#include <cstdlib>
#include <cstring>

namespace KX {

// ---------------------------------------------------------------------------
// InputTriggerMappingInfo

void InputTriggerMappingInfo::Clear() {
    key = 0;
    device[0] = device[1] = device[2] = 0;
    text[0] = 0;
}

bool InputTriggerMappingInfo::IsClear() const {
    return key == 0 && device[0] == 0 && device[1] == 0 && device[2] == 0 && text[0] == 0;
}

bool InputTriggerMappingInfo::Equals(const InputTriggerMappingInfo& other) const {
    return key == other.key && device[0] == other.device[0] && device[1] == other.device[1] &&
           device[2] == other.device[2];
}

void InputTriggerMappingInfo::SetText(const char* t) {
    text[0] = 0;
    if (!t)
        return;
    // strncpy leaves the copy unterminated when `t` fills it, so the last byte is zeroed
    // explicitly.
    std::strncpy(text, t, sizeof(text) - 1);
    text[sizeof(text) - 1] = 0;
}

void InputTriggerMappingInfo::SetKeyboard(u32 code) {
    key = code;
    device[0] = kKeyboardDevice0;
    device[1] = kKeyboardDevice1;
    device[2] = kKeyboardDevice2;
    text[0] = 0;
}

void InputTriggerMappingInfo::SetJoystick(u32 control, u32 port) {
    key = control;
    device[0] = 0;
    // port + 1 keeps device[1] nonzero even for port 0, so a joystick record is never clear, even
    // with key 0.
    device[1] = port + 1;
    device[2] = 0;
    text[0] = 0;
}

TString InputTriggerMappingInfo::GetAsString() const {
    TString out;
    if (!IsClear())
        out.Printf("%u-%u-%u-%u-%s", key, device[0], device[1], device[2], text);
    return out;
}

void InputTriggerMappingInfo::SetFromString(const TString& s) {
    if (s.IsEmpty())
        return;
    // Four unsigned decimal numbers, each directly followed by "-"; the rest
    // is the display text.
    u32 numbers[4];
    const char* p = s.c_str();
    for (u32& number : numbers) {
        // strtoul would skip leading spaces and accept a sign, so a digit is required first. For
        // example, "-5-0-0-0-x" clears the mapping.
        if (*p < '0' || *p > '9') {
            Clear();
            return;
        }
        char* end = nullptr;
        unsigned long value = std::strtoul(p, &end, 10);
        // Example: "1-0-2-0-Joy 1 Up" gives key 1, devices 0, 2, 0 and text "Joy 1 Up". "1-0-2"
        // ends where a '-' is required, so the mapping is cleared.
        if (*end != '-' || value > 0xFFFFFFFFul) {
            Clear();
            return;
        }
        number = static_cast<u32>(value);
        p = end + 1;
    }
    key = numbers[0];
    device[0] = numbers[1];
    device[1] = numbers[2];
    device[2] = numbers[3];
    SetText(p);
}

}  // namespace KX
