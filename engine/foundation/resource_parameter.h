// One named parameter of a resource, as written in "res.xml".
//
// Payloads read their parameters by comparing hashes: the name's hash
// selects the parameter, the value's hash lets enumerated values ("true",
// "nearest", "repeat") be compared without string compares; numbers are
// converted from `value`.
#pragma once

#include "engine/foundation/tstring.h"
#include "engine/foundation/types.h"

namespace KX {

// Parameter slots per resource (and per group of "res.xml").
constexpr unsigned kResourceParameterSlots = 8;

class ResourceParameter {
public:
    // Empties the slot (name hash 0, value hash 0, empty text).
    void Clear() {
        name_hash = 0;
        value_hash = 0;
        value.Clear();
    }

    u32 name_hash = 0;   // GenerateHashFromString of the name; 0 = empty slot
    u32 value_hash = 0;  // GenerateHashFromString of the value text
    TString value;       // the value as written
};

// Stores (name_hash, value) in the first of the kResourceParameterSlots
// `slots` whose name hash equals `name_hash` or is 0, so a name set twice
// keeps its last value and new names fill slots in the order first set.
// Returns false (the parameter is dropped) when every slot holds another name
// or `name_hash` is 0. A null `value` reads as the empty text.
bool SetResourceParameter(ResourceParameter* slots, u32 name_hash, const char* value);

// The slot of `slots` (kResourceParameterSlots entries) named `name_hash`, or
// null. The pointer lives as long as the slots.
const ResourceParameter* FindResourceParameter(const ResourceParameter* slots, u32 name_hash);

}  // namespace KX
