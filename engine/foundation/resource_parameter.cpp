/*
 * Keeps up to kResourceParameterSlots name/value pairs in a fixed array, found by linear scans
 * over the name hashes.
 */
#include "engine/foundation/resource_parameter.h"

#include "engine/foundation/hash.h"

namespace KX {

bool SetResourceParameter(ResourceParameter* slots, u32 name_hash, const char* value) {
    if (!slots || name_hash == 0)
        return false;
    if (!value)
        value = "";
    for (unsigned i = 0; i < kResourceParameterSlots; ++i) {
        ResourceParameter& slot = slots[i];
        // Skips only slots that hold another name. With hashes [A, 0, 0, ...], setting A
        // overwrites slot 0 and setting B fills slot 1.
        if (slot.name_hash != name_hash && slot.name_hash != 0)
            continue;
        slot.name_hash = name_hash;
        slot.value = value;
        slot.value_hash = GenerateHashFromString(value);
        return true;
    }
    return false;
}

const ResourceParameter* FindResourceParameter(const ResourceParameter* slots, u32 name_hash) {
    if (!slots || name_hash == 0)
        return nullptr;
    for (unsigned i = 0; i < kResourceParameterSlots; ++i)
        if (slots[i].name_hash == name_hash)
            return &slots[i];
    return nullptr;
}

}  // namespace KX
