// Storage base of the engine's strings and arrays.
//
// AllocPolicy_Malloc<T, STEP> owns a C-heap block of `capacity` elements of T
// (0 means nothing is allocated). Growth follows one rule: when the storage
// must hold more than n elements and n is not below the capacity, the new
// capacity is (n rounded down to a multiple of STEP) + STEP. An array
// appending its 33rd element asks with n = 32 and gets 64; a string of 31
// characters (32 bytes with its terminator) asks with n = 31 and gets 32. Elements are raw memory: the
// derived class decides what lives in them. Every use in the engine has
// STEP = 32.
#pragma once

#include <cstdlib>

#include "engine/foundation/types.h"

namespace KX {

template <typename T, u32 STEP>
class AllocPolicy_Malloc {
public:
    AllocPolicy_Malloc() = default;
    virtual ~AllocPolicy_Malloc() { FreeStorage(); }

    AllocPolicy_Malloc(const AllocPolicy_Malloc&) = delete;
    AllocPolicy_Malloc& operator=(const AllocPolicy_Malloc&) = delete;

    // The capacity the growth rule gives for n.
    static u32 GrownCapacity(u32 n) { return (n / STEP) * STEP + STEP; }

    T* buffer = nullptr;
    u32 capacity = 0;

protected:
    // Makes the capacity exceed n (room for n + 1 elements). Returns false,
    // leaving buffer and capacity as they were, when the heap cannot provide
    // the block. Storage that is not owned (capacity 0) is never passed to
    // realloc.
    bool Reserve(u32 n) {
        if (n < capacity)
            return true;
        u32 grown = GrownCapacity(n);
        void* old = capacity ? static_cast<void*>(buffer) : nullptr;
        void* block = std::realloc(old, static_cast<size_t>(grown) * sizeof(T));
        if (!block)
            return false;
        buffer = static_cast<T*>(block);
        capacity = grown;
        return true;
    }

    // Frees the owned block (if any); buffer becomes null and capacity 0.
    void FreeStorage() {
        if (capacity)
            std::free(buffer);
        buffer = nullptr;
        capacity = 0;
    }
};

}  // namespace KX
