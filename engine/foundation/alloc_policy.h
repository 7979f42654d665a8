// Storage base of the engine's strings and arrays.
//
// AllocPolicy_Malloc<T, STEP> owns a C-heap block of at least `capacity`
// elements of T (capacity 0 means nothing is allocated). The capacity follows
// one rule: when the storage must hold more than n elements and n is not
// below the capacity, the new capacity is (n rounded down to a multiple of
// STEP) + STEP. An array appending its 33rd element asks with n = 32 and gets
// 64; a string of 31 characters (32 bytes with its terminator) asks with
// n = 31 and gets 32. Elements are raw memory: the derived class decides what
// lives in them. Every use in the engine has STEP = 32.
//
// Underneath, a block that has to grow again grows by half its size at least,
// so that appending one element or byte at a time costs amortised constant
// time instead of copying the whole content every STEP elements: `allocated`
// (the real block size) may run ahead of `capacity`, and a capacity step
// within it moves nothing. A first allocation is exactly `capacity` long.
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
    // the block or the capacity would not fit in 32 bits. Storage that is not
    // owned (capacity 0) is never passed to realloc.
    bool Reserve(u32 n) {
        if (n < capacity)
            return true;
        const u32 grown = GrownCapacity(n);
        if (grown <= n)
            return false;  // n is within STEP of the largest u32
        if (grown > allocated) {
            void* old = capacity ? static_cast<void*>(buffer) : nullptr;
            const u64 half_more = u64(allocated) + allocated / 2;
            const u64 ahead = allocated ? half_more / STEP * STEP + STEP : 0;
            const u32 largest = static_cast<u32>(0xFFFFFFFFu / sizeof(T));
            u32 block_size = ahead > grown ? static_cast<u32>(ahead < largest ? ahead : largest) : grown;
            void* block = std::realloc(old, static_cast<size_t>(block_size) * sizeof(T));
            if (!block && block_size > grown) {
                block_size = grown;
                block = std::realloc(old, static_cast<size_t>(block_size) * sizeof(T));
            }
            if (!block)
                return false;
            buffer = static_cast<T*>(block);
            allocated = block_size;
        }
        capacity = grown;
        return true;
    }

    // Frees the owned block (if any); buffer becomes null and capacity 0.
    void FreeStorage() {
        if (capacity)
            std::free(buffer);
        buffer = nullptr;
        capacity = 0;
        allocated = 0;
    }

    // Elements in the owned block (>= capacity); 0 when nothing is owned.
    // A class that hands its block to another object moves this with it.
    u32 allocated = 0;
};

}  // namespace KX
